// A small program of ours that the update engine stops, replaces and starts again. It appends to "<its path>.log":
// "start <pid> <tag>" when it starts and "stop <pid> <tag>" when it is told to end (TERM). The tag is read from the
// last 16 bytes of its own file ("ZWTAG:" + 9 characters + "\n"), so a test makes a "new version" by appending a
// tag; an untagged file says "original". It ends by itself after two minutes so that nothing outlives a test run.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile sig_atomic_t g_stop = 0;
std::string g_log;
std::string g_tag = "original";

void onTerm(int)
{
    g_stop = 1;
}

std::string ownPath()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    std::string p(buf);
    const std::string deleted = " (deleted)";
    if (p.size() > deleted.size() && p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0)
        p.resize(p.size() - deleted.size());
    return p;
}

void readTag(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    char tail[16];
    if (std::fseek(f, -16, SEEK_END) == 0 && std::fread(tail, 1, 16, f) == 16 && std::memcmp(tail, "ZWTAG:", 6) == 0) {
        std::string t(tail + 6, 9);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\n'))
            t.pop_back();
        g_tag = t;
    }
    std::fclose(f);
}

void note(const char *what)
{
    FILE *f = std::fopen(g_log.c_str(), "a");
    if (!f)
        return;
    std::fprintf(f, "%s %d %s\n", what, static_cast<int>(::getpid()), g_tag.c_str());
    std::fclose(f);
}
} // namespace

int main()
{
    // The handler comes first: a TERM before it ends the worker without a line in its log.
    struct sigaction sa
    {
    };
    sa.sa_handler = onTerm;
    sigaction(SIGTERM, &sa, nullptr);
    const std::string self = ownPath();
    g_log = self + ".log";
    readTag(self);
    note("start");
    for (int i = 0; i < 1200 && !g_stop; ++i)
        ::usleep(100 * 1000);
    if (g_stop)
        note("stop");
    return 0;
}
