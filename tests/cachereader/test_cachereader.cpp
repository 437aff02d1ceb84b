/*
 * Loads the cache reader as a shared library and calls its exported FindURLCache on index files
 * made by IndexFileBuilder. A result is one text: the folder name, a line feed, then the fields of
 * the entry found; no match gives an empty text. The tests cover which record is chosen, how the
 * fields are converted, how broken files end the search, and that threads do not share results.
 * Nearly all go through lookUp(), which writes the file, calls the function and copies the answer.
 */
#include "IndexFileBuilder.h"

#include "common/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <barrier>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <thread>

namespace {

using FindUrlCacheFn = const char *(*)(const char *, const char *);

// The library handle and function pointer are static and shared by the whole suite, while each
// test gets its own temporary folder.
class CacheReaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here with
        // a message and not in the middle of a test.
        library = dlopen(PELLOCART_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        find = reinterpret_cast<FindUrlCacheFn>(dlsym(library, "FindURLCache"));
        ASSERT_NE(find, nullptr) << dlerror();
    }
    static void TearDownTestSuite()
    {
        // The handle is null when loading failed. The function pointer is cleared as well, since
        // it points into the library that has just been unloaded.
        if (library)
            dlclose(library);
        library = nullptr;
        find = nullptr;
    }

    // EXPECT is used because ASSERT needs a function that returns void. Calls with the default
    // name overwrite the same file, so one test can go through many files.
    std::string write(const QByteArray &bytes, const QString &name = "index.dat")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(zamtest::writeFile(path, bytes));
        return path.toStdString();
    }

    // The returned pointer is copied into a string at once, because the next call on this thread
    // may replace the text behind it. The temporary path lives until the call has ended.
    std::string lookUp(const QByteArray &bytes, const std::string &url)
    {
        return find(write(bytes).c_str(), url.c_str());
    }

    static inline void *library = nullptr;
    static inline FindUrlCacheFn find = nullptr;
    QTemporaryDir dir;
};

// The first n lines of a result: the folder name, then the entry's URL.
std::string firstLines(const std::string &text, int n)
{
    // For "QW7\nurl\nrest" and two lines, the feeds at 3 and 7 are found and the text before the
    // second is returned. With fewer feeds, end stays npos and substr gives the whole text.
    std::size_t end = std::string::npos;
    for (std::size_t from = 0; n > 0; --n, from = end + 1) {
        end = text.find('\n', from);
        if (end == std::string::npos)
            break;
    }
    return text.substr(0, end);
}

// Both URLs have 24 characters, exactly the room behind offset 104 in a single block. Records that
// are meant to be found get two blocks, so that zero bytes follow the URL.
const QByteArray kPicture = "http://img.example/a.gif";
const QByteArray kOther = "http://img.example/b.png";

} // namespace

TEST_F(CacheReaderTest, MissingOrUnreadableFileGivesEmptyText)
{
    EXPECT_STREQ(find(dir.filePath("absent.dat").toUtf8().constData(), "http://x/"), "");
    EXPECT_STREQ(find(dir.path().toUtf8().constData(), "http://x/"), ""); // a folder
    EXPECT_STREQ(find(nullptr, "http://x/"), "");
    // The record would match, so the empty answer can come just from the null URL. Null is thus
    // not treated as an empty URL, which takes the first URL record.
    const std::string path = write(IndexFileBuilder({"AB12CD34"}).hash().url(kPicture, 0, 2).bytes());
    EXPECT_STREQ(find(path.c_str(), nullptr), "");
}

// Which record the walk settles on, for files that are well formed.
TEST_F(CacheReaderTest, FirstMatchingRecordWins)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        std::string url;
        std::string expected; // the first two lines of the result, "" for no match
    };
    // The folder number passed to url() is an index into this list from 0. "QW7" is stored with
    // zero bytes behind it and must come back without them.
    const std::vector<std::string> folders = {"AB12CD34", "QW7", "ZX9Y8W7V"};
    const Case cases[] = {
        {"folder count 0 finds nothing", IndexFileBuilder(folders, 0).hash().url(kPicture, 0, 2).bytes(),
         kPicture.toStdString(), ""},
        {"earlier of two matches", IndexFileBuilder(folders).hash().url(kPicture, 1, 2).url(kPicture, 2, 2).bytes(),
         kPicture.toStdString(), "QW7\n" + kPicture.toStdString()},
        {"a later record when the first differs",
         IndexFileBuilder(folders).hash().url(kOther, 0, 2).url(kPicture, 2, 2).bytes(), kPicture.toStdString(),
         "ZX9Y8W7V\n" + kPicture.toStdString()},
        {"a leading part of the URL", IndexFileBuilder(folders).hash().url(kPicture, 0, 2).bytes(), "http://img.ex",
         "AB12CD34\n" + kPicture.toStdString()},
        {"letter case differs", IndexFileBuilder(folders).hash().url(kPicture, 0, 2).bytes(),
         "HTTP://img.example/a.gif", ""},
        {"letter case differs, exact record later",
         IndexFileBuilder(folders).hash().url("HTTP://IMG.EXAMPLE/A.GIF", 0, 2).url(kPicture, 1, 2).bytes(),
         kPicture.toStdString(), "QW7\n" + kPicture.toStdString()},
        {"URL longer than the entry", IndexFileBuilder(folders).hash().url(kPicture, 0, 2).bytes(),
         kPicture.toStdString() + "?x=1", ""},
        {"empty URL takes the first URL record",
         IndexFileBuilder(folders).hash().record("LEAK", 1).url(kOther, 2, 2).url(kPicture, 0, 2).bytes(), "",
         "ZX9Y8W7V\n" + kOther.toStdString()},
        {"no URL records", IndexFileBuilder(folders).hash().record("REDR", 1).record("LEAK", 2).bytes(), "", ""},
        {"no hash record", IndexFileBuilder(folders).url(kPicture, 0, 2).bytes(), kPicture.toStdString(), ""},
        {"blocks of no known kind are skipped", IndexFileBuilder(folders).hash().stray(3).url(kPicture, 1, 2).bytes(),
         kPicture.toStdString(), "QW7\n" + kPicture.toStdString()},
        // The block counts decide where the next record starts: signatures inside a record's body are not records.
        {"the hash record's body is skipped",
         IndexFileBuilder(folders)
             .hash(3, QByteArray(120, '\0') + "URL " + QByteArray(4, '\1'))
             .url(kOther, 1, 2)
             .bytes(),
         "", "QW7\n" + kOther.toStdString()},
        {"a leak record's body is skipped",
         IndexFileBuilder(folders)
             .hash()
             .record("LEAK", 3, QByteArray(120, '\0') + "URL " + QByteArray(4, '\1'))
             .url(kOther, 2, 2)
             .bytes(),
         "", "ZX9Y8W7V\n" + kOther.toStdString()},
        {"a long URL record is one record",
         IndexFileBuilder(folders)
             .hash()
             .url(kOther + QByteArray(130, 'x') + QByteArray(6, '\0') + "URL " + QByteArray(4, '\1'), 0, 3)
             .url(kPicture, 1, 2)
             .bytes(),
         kPicture.toStdString(), "QW7\n" + kPicture.toStdString()},
        {"a folder name of 8 characters ends there", IndexFileBuilder({"ZX9Y8W7V"}).hash().url(kPicture, 0, 2).bytes(),
         kPicture.toStdString(), "ZX9Y8W7V\n" + kPicture.toStdString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two lines are enough to identify the record; the zero bytes after the URL would add
        // further line feeds.
        EXPECT_EQ(firstLines(lookUp(c.file, c.url), 2), c.expected);
    }
}

// The entry's fields come back one per line: zero bytes and the filler bytes 0x0B, 0xAD and 0xF0 turn into line
// feeds, except in the record's last 4 bytes, where a zero still ends the text.
TEST_F(CacheReaderTest, EntryTextHasOneFieldPerLine)
{
    struct Case
    {
        const char *name;
        QByteArray text; // from record offset 104 on, in a one-block record (24 bytes)
        std::string expected;
    };
    // In the first row the text fills 17 of 24 bytes. The zero at 10 becomes a line feed, those at
    // 16 to 19 give four more, and the zero at 20 lies in the last 4 bytes and ends the text. The
    // literals are split after a hex escape because a following letter such as "a" would be read
    // as another hex digit.
    const Case cases[] = {
        {"fields and padding", QByteArray("http://h/p\0a.gif\0", 17), "http://h/p\na.gif\n\n\n\n"},
        {"filler bytes",
         QByteArray("http://h/p\x0B"
                    "a\xAD"
                    "b\xF0"
                    "c",
                    16),
         "http://h/p\na\nb\nc\n\n\n\n"},
        {"last 4 bytes kept", QByteArray("http://h/p/1234567890\x0B\xAD\xF0", 24), "http://h/p/1234567890\x0B\xAD\xF0"},
        {"a zero in the last 4 bytes ends the text",
         QByteArray("http://h/p/12345678\xF0"
                    "ab\0c",
                    24),
         "http://h/p/12345678\nab"},
        {"no zero at all: text runs to the record's end", QByteArray("http://h/p/123456789012345", 24),
         "http://h/p/1234567890123"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The full result is compared here, since the number of trailing line feeds is part of
        // what is tested.
        EXPECT_EQ(lookUp(IndexFileBuilder({"AB12CD34"}).hash().url(c.text, 0, 1).bytes(), "http://h/p"),
                  "AB12CD34\n" + c.expected);
    }
}

TEST_F(CacheReaderTest, UrlIsComparedWithTheConvertedText)
{
    // The text fills the block exactly, so its last 4 bytes are "7", 0x0B, 0xAD and 0xF0. These
    // stay as they are, while the earlier 0x0B and 0xAD become line feeds.
    const QByteArray text("http://h/p\x0Bq\xAD/1234567\x0B\xAD\xF0", 24);
    const QByteArray entry = IndexFileBuilder({"AB12CD34"}).hash().url(text, 0, 1).bytes();
    const struct
    {
        const char *url;
        bool found;
    } cases[] = {
        {"http://h/p\nq\n/1234567\x0B", true}, // filler bytes read as line feeds, the last 4 bytes as they are
        {"http://h/p\nq\n/1234567\x0B\xAD\xF0", true},
        {"http://h/p\x0Bq", false},
        {"http://h/p\nq\n/1234567\n", false},
        {"http://h/p\nq\n/1234567\x0B\xAD\xF0x", false}, // longer than the record
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const std::string got = lookUp(entry, c.url);
        EXPECT_EQ(!got.empty(), c.found);
        if (c.found) {
            EXPECT_EQ(got, "AB12CD34\nhttp://h/p\nq\n/1234567\x0B\xAD\xF0");
        }
    }
}

// Broken files: the reader stays inside the file and the folder table, ends, and never returns a folder it does not
// have.
TEST_F(CacheReaderTest, BrokenFilesEndTheWalk)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        std::string expected;
    };
    // Rows that expect this text place a good record behind the broken one, so they also prove
    // that the search goes on and does not just stop quietly.
    const std::string match = "QW7\n" + kPicture.toStdString();
    // A record with block count 0 is passed one block at a time: the first block of the two-block
    // record is skipped, then its second, which holds zeros. A count of 0xFFFFFFFF times 128 wraps
    // to 0xFFFFFF80 in 32 bits, so the size check has to hold for such values too. With 65535
    // claimed folders, entry 255 would start at 80 + 255 * 12 = 3140, far beyond this 768-byte
    // file.
    const Case cases[] = {
        {"shorter than the folder count", QByteArray("Zamtrel", 7), ""},
        {"block count 0 is stepped over",
         IndexFileBuilder({"AB12CD34", "QW7"}).hash().url(kOther, 0, 1, 0).url(kPicture, 1, 2).bytes(), match},
        {"a matching record of block count 0 is no match",
         IndexFileBuilder({"AB12CD34", "QW7"}).hash().url(kPicture, 0, 2, 0).url(kPicture, 1, 2).bytes(), match},
        {"hash record of block count 0", IndexFileBuilder({"AB12CD34", "QW7"}).hash(1).url(kPicture, 1, 2).bytes(),
         match},
        {"leak record of block count 0",
         IndexFileBuilder({"AB12CD34", "QW7"})
             .hash()
             .raw(QByteArray("LEAK\0\0\0\0", 8) + QByteArray(120, '\0'))
             .url(kPicture, 1, 2)
             .bytes(),
         match},
        {"record reaches past the end", IndexFileBuilder({"AB12CD34"}).hash().url(kPicture, 0, 2, 3).bytes(), ""},
        {"huge block count", IndexFileBuilder({"AB12CD34"}).hash().url(kPicture, 0, 2, 0xFFFFFFFF).bytes(), ""},
        {"hash block count past the end",
         IndexFileBuilder({"AB12CD34"}).raw(QByteArray("HASH\xFF\xFF\xFF\x7F", 8)).url(kPicture, 0, 2).bytes(), ""},
        {"hash word is the last word", IndexFileBuilder({"AB12CD34"}).raw("HASH").bytes(), ""},
        {"file ends inside a stray block", IndexFileBuilder({"AB12CD34"}).hash().raw("ZZZZZZ").bytes(), ""},
        {"folder index past the table, a later record is fine",
         IndexFileBuilder({"AB12CD34", "QW7"}).hash().url(kPicture, 2, 2).url(kPicture, 1, 2).bytes(), match},
        {"folder index past the table only", IndexFileBuilder({"AB12CD34"}).hash().url(kPicture, 255, 2).bytes(), ""},
        // The table claims 65535 folders, but the file ends long before: folders past its end do not exist.
        {"folder table past the end of the file",
         IndexFileBuilder({"AB12CD34", "QW7"}, 0xFFFF).hash().url(kPicture, 255, 2).url(kPicture, 1, 2).bytes(), match},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstLines(lookUp(c.file, kPicture.toStdString()), 2), c.expected);
    }
}

// Each thread keeps its own last result: another thread's call does not overwrite it.
TEST_F(CacheReaderTest, ResultBelongsToTheCallingThread)
{
    // The file is written once and only read by the threads. The two URLs lie in different
    // folders, so a result taken from the wrong thread differs in its first line already.
    const std::string path =
        write(IndexFileBuilder({"AB12CD34", "QW7"}).hash().url(kPicture, 0, 2).url(kOther, 1, 2).bytes());
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::barrier sync(kThreads);
    // Each thread writes just its own element, so no lock is needed, and the main thread reports
    // the failures after joining.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        threads.emplace_back([&, t] {
            // Odd threads ask for one URL and even threads for the other, so a buffer shared
            // between them would hold the wrong text for some of them.
            const QByteArray &url = t % 2 ? kOther : kPicture;
            const std::string expected = std::string(t % 2 ? "QW7" : "AB12CD34") + "\n" + url.toStdString();
            for (int round = 0; round < kRounds; ++round) {
                const char *result = find(path.c_str(), url.constData());
                sync.arrive_and_wait(); // every thread has called before any looks at its result
                // The first failure is kept and the loop goes on. A thread that left early would
                // keep the others waiting at the barrier for good.
                if (failures[t].empty() && firstLines(result, 2) != expected)
                    failures[t] = "round " + std::to_string(round) + ": " + result;
                // Holds back the next round until the last thread has checked its result, so no
                // new call can run during a comparison.
                sync.arrive_and_wait();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
}
