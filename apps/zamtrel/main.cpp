#include "app/shell/TrueHiddenMainForm.h"

int main(int argc, char **argv)
{
    return zam::app::ZamtrelMain(argc, argv);
}
