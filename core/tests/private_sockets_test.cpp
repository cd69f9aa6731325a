/*
 * Checks where the program's private sockets live and whether the other end of a connection
 * belongs to the same user. The last test needs a real second account, so it forks a listener that
 * gives up root and connects to it.
 */
#include "core/private_sockets.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A name that is empty, is a dot entry or holds a separator could lead out of the folder, so it
// gets an empty path.
TEST(PrivateSocketsTest, OnlyPlainNamesLiveInThePrivateFolder) {
  const QString folder = PrivateSocketFolder();
  ASSERT_FALSE(folder.isEmpty()) << "the test run has a runtime folder of the user's own";
  EXPECT_EQ(PrivateSocketPath("planner"), QDir(folder).filePath("planner"));
  for (const char* name : {"", ".", "..", "../planner", "/tmp/planner", "a\\b"})
    EXPECT_TRUE(PrivateSocketPath(name).isEmpty()) << name;
}

TEST(PrivateSocketsTest, APeerOfTheSameUserIsKnownAndNoSocketIsNoPeer) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_TRUE(PeerIsThisUser(ends[0]));
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_FALSE(PeerIsThisUser(-1));
}

// A listener of another account, in a folder anyone may write to, is refused
// by the end that connects to it.
TEST(PrivateSocketsTest, AListenerOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "only a run as root can listen as another user";
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  ASSERT_EQ(::chmod(shared.path().toLocal8Bit().constData(), 0777), 0);
  const QByteArray path = QDir(shared.path()).filePath("impostor").toLocal8Bit();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  // The child reports through this pipe once it listens; without it the parent might connect too
  // early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The group is changed first, because after setuid the process no longer has the right to do
    // it.
    const bool listening = ::setgid(65534) == 0 && ::setuid(65534) == 0 && listener >= 0 &&
                           ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           ::listen(listener, 1) == 0;
    const char answer = listening ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // The child never accepts: connect succeeds as soon as the connection is queued.
  const bool connected =
      answer == 'y' && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const bool ours = connected && PeerIsThisUser(socket);
  ::close(socket);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Checked only after the clean-up, since a failed ASSERT returns at once and would leave the
  // child waiting.
  ASSERT_TRUE(connected);
  EXPECT_FALSE(ours);
}

}  // namespace
