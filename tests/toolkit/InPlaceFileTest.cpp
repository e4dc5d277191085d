// End files that cannot be replaced: through a descriptor the program was given, a device, a FIFO or
// a socket they are written in place; a log opened for appending keeps what it had and gets what follows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "hosted/toolkit/script/WholeFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

// Checks what WriteWholeFile does with names that lead to a descriptor, device, FIFO, socket or
// folder. A child process does the writing, because the cases put the log or a pipe on fixed
// descriptor numbers, standard output among them. The child answers through its exit status: 0 for
// written, 3 for refused, 2 for a failed setup. The parent then reads the log, the FIFO or the
// socket to see where the bytes went.
constexpr char kMade[] = "made\n";

// The lambda writes to the path it is handed, which need not be `path`. It reports success only if
// the open, the whole write and the close succeed; after a failed open, close(-1) fails too, so
// the result is false. The close comes first in the return so that it also runs after a short
// write.
bool WriteMade(const char* path)
{
    return WriteWholeFile(path, [](const char* temporaryPath) {
        int fd = open(temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool written = fd >= 0 && write(fd, kMade, sizeof kMade - 1) == static_cast<ssize_t>(sizeof kMade - 1);
        return close(fd) == 0 && written;
    });
}

TEST(InPlaceFileTest, ALogNamedThroughItsDescriptorIsWrittenWhereItStands)
{
    struct Case {
        const char* what;
        // The name given; "LINK" is a link in the folder to /dev/stdout.
        const char* named;
        // The log "earlier\n" is opened with these flags as this descriptor, at this offset.
        int fd;
        // With O_APPEND each write goes to the end, whatever the offset; without it `at` decides
        // where the first byte lands.
        int flags;
        off_t at;
        // The log afterwards, once the program wrote "later\n" through the same descriptor.
        const char* log;
    };
    // In the last row the log is opened without O_APPEND at offset 2: "ea" stays, "made\n" fills
    // bytes 2 to 6, and "later\n" goes on from byte 7. The 13 bytes cover all 8 old ones. A write
    // that started at offset 0 or cut the log short would give another text.
    const Case cases[] = {
        {"standard output appending", "/dev/stdout", 1, O_WRONLY | O_APPEND, 0, "earlier\nmade\nlater\n"},
        {"standard error appending", "/dev/stderr", 2, O_WRONLY | O_APPEND, 0, "earlier\nmade\nlater\n"},
        {"/dev/fd/N appending", "/dev/fd/7", 7, O_WRONLY | O_APPEND, 0, "earlier\nmade\nlater\n"},
        {"/proc/self/fd/N appending", "/proc/self/fd/7", 7, O_WRONLY | O_APPEND, 0, "earlier\nmade\nlater\n"},
        {"a link to standard output", "LINK", 1, O_WRONLY | O_APPEND, 0, "earlier\nmade\nlater\n"},
        {"a descriptor at its offset", "/dev/fd/7", 7, O_WRONLY, 2, "eamade\nlater\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        std::string log = folder.WriteFile("log", "earlier\n");
        std::string link = folder.path() + "/LINK";
        ASSERT_EQ(symlink("/dev/stdout", link.c_str()), 0);
        struct stat before;
        // The inode number is kept for the comparison at the end: a file renamed over the log
        // would have another one.
        ASSERT_EQ(stat(log.c_str(), &before), 0);
        std::string named = std::strcmp(c.named, "LINK") == 0 ? link : c.named;
        ChildOutcome outcome = RunInChild([&] {
            int fd = open(log.c_str(), c.flags);
            // From here on descriptor 1 or 2 may be the log itself, so the child cannot print what
            // went wrong and leaves with a status.
            if (fd < 0 || dup2(fd, c.fd) != c.fd || lseek(c.fd, c.at, SEEK_SET) != c.at) {
                _exit(2);
            }
            bool written = WriteMade(named.c_str());
            // This goes through the descriptor opened before WriteMade. Had the log been replaced,
            // these bytes would land in the old file and be missing under the log's name.
            ssize_t later = write(c.fd, "later\n", 6);
            // _exit flushes no stdio buffers, which could otherwise end up in the log through
            // descriptor 1.
            _exit(written && later == 6 ? 0 : 3);
        });
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(ReadFile(log), c.log);
        struct stat after;
        ASSERT_EQ(stat(log.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
    }
}

// A listening socket and a FIFO with a reader in `folder`, as "socket" and "fifo".
struct Readers {
    // Both stay -1 when MakeReaders fails, which is what the test asserts on. The caller closes
    // them.
    int socket = -1;
    int fifo = -1;
};

// Also makes "unread", a FIFO that nobody opens for reading.
Readers MakeReaders(const TempDir& folder)
{
    Readers readers;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = folder.path() + "/socket";
    // Copying one byte less than the array holds keeps the final zero that `address{}` put there.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    readers.socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(readers.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(readers.socket, 1) != 0) {
        return {};
    }
    std::string fifoPath = folder.path() + "/fifo";
    if (mkfifo(fifoPath.c_str(), 0600) != 0 || mkfifo((folder.path() + "/unread").c_str(), 0600) != 0) {
        return {};
    }
    // O_NONBLOCK lets a read-only open return at once; without it the open would wait for a
    // writer, which starts only later.
    readers.fifo = open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return readers;
}

// Waits up to five seconds for data and does a single read of at most 64 bytes. A timeout, an
// error and an end of file all give an empty string.
std::string ReadSome(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    char bytes[64];
    ssize_t size = poll(&ready, 1, 5000) == 1 ? read(fd, bytes, sizeof bytes) : -1;
    return size > 0 ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

TEST(InPlaceFileTest, WhatIsNoRegularFileIsWrittenInPlaceOrRefused)
{
    struct Case {
        const char* what;
        // The name given, in the folder unless it starts with '/'.
        const char* named;
        // Whether the write must be reported as done; the child turns it into status 0 or 3.
        bool written;
    };
    const Case cases[] = {
        {"a character device", "/dev/null", true},
        {"a FIFO with a reader", "fifo", true},
        {"a listening socket", "socket", true},
        {"a FIFO without a reader is not waited for", "unread", false},
        {"a folder", "/tmp", false},
        {"a descriptor that is not open", "/dev/fd/57", false},
        {"the program's own descriptor, close-on-exec", "/proc/self/fd/8", false},
        {"a writer that fails leaves the log alone", "/dev/fd/9", false},
        {"a pipe whose reader went is a failure, not a signal", "/dev/fd/10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        Readers readers = MakeReaders(folder);
        ASSERT_GE(readers.socket, 0);
        ASSERT_GE(readers.fifo, 0);
        std::string log = folder.WriteFile("log", "earlier\n");
        std::string named = c.named[0] == '/' ? c.named : folder.path() + "/" + c.named;
        ChildOutcome outcome = RunInChild([&] {
            // Two descriptors for the same log: dup3 keeps 8 close-on-exec, while dup2 leaves 9
            // without the flag. That flag is what sets the program's own descriptor apart from one
            // it was given.
            int own = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            int given = open(log.c_str(), O_WRONLY | O_APPEND);
            int pipeEnds[2];
            // With its only read end closed, a write to descriptor 10 raises SIGPIPE unless that
            // is held off. The expected exit status 3 shows that the child lived on.
            if (dup3(own, 8, O_CLOEXEC) != 8 || dup2(given, 9) != 9 || pipe(pipeEnds) != 0 ||
                dup2(pipeEnds[1], 10) != 10 || close(pipeEnds[0]) != 0) {
                _exit(2);
            }
            // For descriptor 9 the writer puts "half" into its file and then reports failure, so
            // nothing of it may reach the log. If its own write did not work it returns true,
            // which fails the case instead of passing it for the wrong reason.
            bool written = std::strcmp(c.named, "/dev/fd/9") == 0
                               ? WriteWholeFile(named.c_str(), [](const char* path) {
                                     int fd = open(path, O_WRONLY | O_CLOEXEC);
                                     bool half = write(fd, "half", 4) == 4;
                                     close(fd);
                                     return !half;
                                 })
                               : WriteMade(named.c_str());
            _exit(written ? 0 : 3);
        });
        EXPECT_EQ(outcome.exitStatus, c.written ? 0 : 3);
        // No case may change the log, not even those that name it through descriptor 8 or 9.
        EXPECT_EQ(ReadFile(log), "earlier\n");
        if (std::strcmp(c.named, "fifo") == 0) {
            EXPECT_EQ(ReadSome(readers.fifo), kMade);
        }
        if (std::strcmp(c.named, "socket") == 0) {
            // The connection waits in the socket's queue and keeps its bytes after the child has
            // exited.
            int connection = accept4(readers.socket, nullptr, nullptr, SOCK_CLOEXEC);
            EXPECT_EQ(ReadSome(connection), kMade);
            close(connection);
        }
        close(readers.socket);
        close(readers.fifo);
    }
}

} // namespace
} // namespace kivo::test
