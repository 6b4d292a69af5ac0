/*
 * Exercises the preferences store against real files: typed values, sealing of chosen keys, file
 * modes, damaged input and writers killed in mid-save. Most tests change a store in an inner
 * scope, let it close, and then open a second store on the same path, so what they check has been
 * through the disk. The last tests cover a store without a file and the static front that forwards
 * to whichever store is open.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/PrefsStore.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Keeps only the permission bits. A failed stat fails the test and yields 0, which matches none of
// the expected modes.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // The "camelrace" folder does not exist at first: tests that save through the store rely on it
    // to create the folder, and tests that write the file themselves create it beforehand.
    fs::path file = dir / "camelrace" / "prefs.json";
};

TEST_F(PrefsStoreTest, ValuesSurviveSaveAndReopen) {
    {
        PrefsStore s(file);
        // Covers text that JSON must escape, quotes and a newline, along with a UTF-8 letter
        // outside ASCII.
        s.SetString("AuthToken", "tok-\xC3\xA9\"quoted\"\n");
        s.SetString("empty", "");
        s.SetInt("big", std::numeric_limits<std::int64_t>::max());
        s.SetInt("negative", -42);
        s.SetFloat("ratio", 0.1f);
        s.SetFloat("whole", 2.0f);  // must come back as a real number, not a whole one
        ASSERT_TRUE(s.Save());
    }
    PrefsStore s(file);
    EXPECT_EQ(s.GetString("AuthToken"), "tok-\xC3\xA9\"quoted\"\n");
    EXPECT_TRUE(s.HasKey("empty"));
    // A stored empty string counts as a value, so the default must not replace it.
    EXPECT_EQ(s.GetString("empty", "default"), "");
    EXPECT_EQ(s.GetInt("big"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(s.GetInt("negative"), -42);
    // 0.1f has no exact binary form, so exact equality requires the file to keep enough digits to
    // restore the same float.
    EXPECT_EQ(s.GetFloat("ratio"), 0.1f);
    EXPECT_EQ(s.GetFloat("whole", -1.0f), 2.0f);
    // If 2.0 came back as the whole number 2, this would return 2 and the GetFloat above its
    // default.
    EXPECT_EQ(s.GetInt("whole", -1), -1);
}

// The login token is sealed in the file: a copy of prefs.json alone gives nothing away, an
// older file in the clear still signs in (and is sealed on its next save), and a sealed
// value that cannot be opened is dropped rather than handed to the server.
TEST_F(PrefsStoreTest, SealedKeysNeverReachTheFileInTheClear) {
    const std::string token = "tok-0123456789abcdef-secret";
    {
        PrefsStore s(file, {"AuthToken"});
        s.SetString("AuthToken", token);
        s.SetString("Id", "42");
        ASSERT_TRUE(s.Save());
    }
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find(token), std::string::npos) << text;
    EXPECT_NE(text.find("sealed1:"), std::string::npos) << text;
    EXPECT_NE(text.find("\"42\""), std::string::npos) << "other keys stay readable";
    // The sealing key sits beside the file as prefs.json.key, and only its owner may read it.
    const fs::path key = file.string() + ".key";
    EXPECT_EQ(Mode(key), 0600u);
    EXPECT_EQ(PrefsStore(file, {"AuthToken"}).GetString("AuthToken"), token);

    // Two saves of the same token differ (a fresh nonce each time).
    {
        PrefsStore s(file, {"AuthToken"});
        s.SetString("Id", "43");
        ASSERT_TRUE(s.Save());
    }
    EXPECT_NE(ReadFile(file), text);

    // A file from before sealing.
    WriteFile(file, "{\"AuthToken\": \"" + token + "\"}");
    {
        PrefsStore s(file, {"AuthToken"});
        EXPECT_EQ(s.GetString("AuthToken"), token);
        // Reading the clear token changes nothing by itself; this edit gives the store something
        // to save, and that save seals the token.
        s.SetInt("touched", 1);
        ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(ReadFile(file).find(token), std::string::npos);

    // Tampered text, and a lost key.
    std::string sealed = ReadFile(file);
    // The marker is 8 characters long, so offset 20 lands 12 characters into the sealed text, past
    // the marker.
    const auto at = sealed.find("sealed1:") + 20;
    // The swap always changes the character: '0' becomes '1' and anything else becomes '0'.
    sealed[at] = sealed[at] == '0' ? '1' : '0';
    WriteFile(file, sealed);
    EXPECT_FALSE(PrefsStore(file, {"AuthToken"}).HasKey("AuthToken"));
    {
        PrefsStore s(file, {"AuthToken"});
        s.SetString("AuthToken", token);
        ASSERT_TRUE(s.Save());
    }
    // The sealed text is intact here, but nothing is left to open it with, so the key must read as
    // absent.
    fs::remove(key);
    EXPECT_FALSE(PrefsStore(file, {"AuthToken"}).HasKey("AuthToken"));
}

// Types are matched strictly, with no conversion even between whole and real numbers: the int 5
// read as a float gives the default 7.0f, not 5.0f.
TEST_F(PrefsStoreTest, ReadingAnotherTypeGivesTheDefault) {
    PrefsStore s(file);
    s.SetString("text", "5");
    s.SetInt("int", 5);
    s.SetFloat("real", 5.0f);
    EXPECT_EQ(s.GetInt("text", 7), 7);
    EXPECT_EQ(s.GetFloat("text", 7.0f), 7.0f);
    EXPECT_EQ(s.GetString("int", "d"), "d");
    EXPECT_EQ(s.GetFloat("int", 7.0f), 7.0f);
    EXPECT_EQ(s.GetString("real", "d"), "d");
    EXPECT_EQ(s.GetInt("real", 7), 7);
    EXPECT_EQ(s.GetInt("missing", 9), 9);
    // A set of another type replaces the value.
    s.SetInt("text", 3);
    EXPECT_EQ(s.GetInt("text", 7), 3);
    EXPECT_EQ(s.GetString("text", "d"), "d");
}

TEST_F(PrefsStoreTest, HasDeleteAndDeleteAllReachTheFile) {
    {
        PrefsStore s(file);
        s.SetInt("a", 1);
        s.SetInt("b", 2);
        s.SetInt("c", 3);
        s.DeleteKey("b");
        // Deleting a key that is not there must have no effect on the others.
        s.DeleteKey("never-there");
        EXPECT_TRUE(s.HasKey("a"));
        EXPECT_FALSE(s.HasKey("b"));
        ASSERT_TRUE(s.Save());
    }
    {
        PrefsStore s(file);
        EXPECT_TRUE(s.HasKey("a"));
        EXPECT_FALSE(s.HasKey("b"));
        EXPECT_TRUE(s.HasKey("c"));
        s.DeleteAll();
        EXPECT_FALSE(s.HasKey("a"));
        ASSERT_TRUE(s.Save());
    }
    PrefsStore s(file);
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_FALSE(s.HasKey("c"));
}

// The inner store never calls Save, so the value can reach the file only when the store is
// destroyed.
TEST_F(PrefsStoreTest, UnsavedChangesAreWrittenWhenTheStoreCloses) {
    {
        PrefsStore s(file);
        s.SetInt("Music", 1);
        EXPECT_TRUE(s.HasUnsavedChanges());
    }
    PrefsStore s(file);
    EXPECT_EQ(s.GetInt("Music"), 1);
    EXPECT_FALSE(s.HasUnsavedChanges());
}

TEST_F(PrefsStoreTest, FileIsPrivateToTheUser) {
    const mode_t old = ::umask(0);  // even a permissive umask must not widen the file
    {
        PrefsStore s(file);
        s.SetString("AuthToken", "secret");
        ASSERT_TRUE(s.Save());
    }
    ::umask(old);
    EXPECT_EQ(Mode(file), 0600u);
    // The folder the store creates is closed to others as well.
    EXPECT_EQ(Mode(file.parent_path()), 0700u);
}

TEST_F(PrefsStoreTest, WiderFileIsNarrowedWhenOpened) {
    fs::create_directories(file.parent_path());
    WriteFile(file, R"({"AuthToken": "secret"})");
    ::chmod(file.c_str(), 0644);
    // Opening alone must narrow the mode; nothing is changed or saved here.
    PrefsStore s(file);
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(s.GetString("AuthToken"), "secret");
}

TEST_F(PrefsStoreTest, CorruptFileIsMovedAsideAndDefaultsUsed) {
    // JSON cut short, valid JSON whose top level is not an object, an empty file and binary bytes.
    // Valid syntax alone is not enough.
    const std::string contents[] = {"{\"Sound\": 0", "[1, 2]", "\"just text\"", "", "\x89PNG\r\n"};
    fs::create_directories(file.parent_path());
    for (const std::string& bad : contents) {
        SCOPED_TRACE(bad);
        // Removes what the round before set aside, so that the count of exactly one below belongs
        // to this round.
        for (const fs::path& p : FilesStartingWith(file.parent_path(), "prefs.json.corrupt-")) fs::remove(p);
        WriteFile(file, bad);
        {
            PrefsStore s(file);
            EXPECT_FALSE(s.HasKey("Sound"));
            EXPECT_EQ(s.GetInt("Sound", 1), 1);
            // The bad file is moved, not copied, so its path is free for the next save.
            EXPECT_FALSE(fs::exists(file));
            const auto aside = FilesStartingWith(file.parent_path(), "prefs.json.corrupt-");
            ASSERT_EQ(aside.size(), 1u);
            // The content is kept byte for byte, so nothing is lost by falling back to defaults.
            EXPECT_EQ(ReadFile(aside[0]), bad);
            s.SetInt("Sound", 0);
            ASSERT_TRUE(s.Save());
        }
        EXPECT_EQ(PrefsStore(file).GetInt("Sound", 1), 0);
    }
}

// Only whole numbers, reals and strings are taken from the file. Null, arrays, objects and
// booleans are passed over one by one without the file being treated as corrupt.
TEST_F(PrefsStoreTest, EntriesOfUnknownTypeAreSkippedNotFatal) {
    fs::create_directories(file.parent_path());
    WriteFile(file, R"({"a": 1, "b": null, "c": [1], "d": "x", "e": {"f": 1}, "g": true, "h": 1.5})");
    PrefsStore s(file);
    EXPECT_EQ(s.GetInt("a"), 1);
    EXPECT_EQ(s.GetString("d"), "x");
    EXPECT_EQ(s.GetFloat("h"), 1.5f);
    for (const char* k : {"b", "c", "e", "g"}) EXPECT_FALSE(s.HasKey(k)) << k;
    EXPECT_TRUE(FilesStartingWith(file.parent_path(), "prefs.json.corrupt-").empty());
}

// JSON has no form for NaN or infinity. Refusing them on set leaves the earlier 1.0f in place.
TEST_F(PrefsStoreTest, NonFiniteRealsAreRefused) {
    PrefsStore s(file);
    s.SetFloat("x", 1.0f);
    s.SetFloat("x", std::nanf(""));
    s.SetFloat("x", std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.GetFloat("x"), 1.0f);
}

TEST_F(PrefsStoreTest, LeftoverTemporaryFileIsIgnored) {
    {
        PrefsStore s(file);
        s.SetInt("n", 1);
        ASSERT_TRUE(s.Save());
    }
    // The temporary file of a save that was killed: its process no longer exists.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the stream flushing that the child inherited from the test
    // process.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for above, so its process number no longer exists; an unreaped
    // child would still count as a process. The number in the name is what tells a dead writer's
    // file from a live one's.
    const fs::path stale = file.string() + ".tmp." + std::to_string(child) + ".0";
    WriteFile(stale, "{\"n\": 2, \"torn");

    PrefsStore s(file);
    EXPECT_EQ(s.GetInt("n"), 1);
    EXPECT_TRUE(FilesStartingWith(file.parent_path(), "prefs.json.corrupt-").empty());
    EXPECT_FALSE(fs::exists(stale)) << "a dead process's temporary file is cleaned up";
}

// A writer killed at arbitrary moments of its save loop leaves a file that is either the
// previous or the next state, complete, never a mix.
TEST_F(PrefsStoreTest, WriterKilledMidSaveLeavesOldOrNewFile) {
    // Starts below any number the writer saves, so the first round passes the growth check.
    std::int64_t lastSeen = -1;
    // The delay before the kill is (round * 397) % 3000 microseconds, so the kills fall at
    // different points of a save: round 1 waits 397 and round 8 waits 176.
    for (int round = 0; round < 25; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            PrefsStore s(file);
            // Continues from what the killed writer before it left, so the number grows across
            // rounds.
            std::int64_t n = s.GetInt("n", 0);
            for (bool first = true;; first = false) {
                ++n;
                s.SetInt("n", n);
                // A value large enough that a write takes several system calls.
                s.SetString("blob", std::string(20000 + static_cast<std::size_t>(n % 7) * 1000,
                                                static_cast<char>('a' + n % 26)));
                s.Save();
                // The byte is sent after the first save, which tells the parent that a complete
                // file exists.
                if (first) {
                    const char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
            }
        }
        ::close(ready[1]);
        char c;
        // Blocks until that first save is over. If the child dies earlier, the read returns 0,
        // because the parent has closed its own write end, and the check fails instead of hanging.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>((round * 397) % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const nlohmann::json doc = nlohmann::json::parse(ReadFile(file), nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "round " << round;
        const std::int64_t n = doc.at("n").get<std::int64_t>();
        const std::string blob = doc.at("blob").get<std::string>();
        // The blob follows from n, so a number from one save beside text from another shows up.
        // For n = 8 it is 21000 letters 'i': 8 % 7 is 1, and 'a' + 8 is 'i'.
        EXPECT_EQ(blob, std::string(20000 + static_cast<std::size_t>(n % 7) * 1000, static_cast<char>('a' + n % 26)));
        // Strictly greater, since each writer saves at least once before it can be killed.
        EXPECT_GT(n, lastSeen);
        lastSeen = n;

        PrefsStore reopened(file);
        EXPECT_EQ(reopened.GetInt("n"), n);
    }
    EXPECT_TRUE(FilesStartingWith(file.parent_path(), "prefs.json.corrupt-").empty());
}

TEST(PrefsStoreMemory, StoreWithoutFileNeverWrites) {
    PrefsStore s;
    s.SetInt("a", 1);
    // With no file to write, Save still reports success, so callers need no special case.
    EXPECT_TRUE(s.Save());
    EXPECT_TRUE(s.FilePath().empty());
    EXPECT_EQ(s.GetInt("a"), 1);
}

TEST(PlayerPrefs, ForwardsToTheOpenedStoreAndSavesOnClose) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetInt("Sound", 0);
    PlayerPrefs::Open(file);
    EXPECT_FALSE(PlayerPrefs::HasKey("Sound")) << "the in-memory store is left behind";
    PlayerPrefs::SetInt("Sound", 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Sound", 1), 0);
    PlayerPrefs::Close();
    // No Save was called, so the value on disk comes from Close.
    EXPECT_EQ(PrefsStore(file).GetInt("Sound", 1), 0);
    // Reading after Close must still work and find nothing left of the closed store.
    EXPECT_FALSE(PlayerPrefs::HasKey("Sound"));
}

}  // namespace
