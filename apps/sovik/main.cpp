/*
 * Hands the command line to SovikMain and returns its exit code.
 */
#include "sovik/SovikMain.h"

int main(int argc, char **argv)
{
    return zam::sovik::SovikMain(argc, argv);
}
