#pragma once
// Where running instances of the main program meet: a folder only the user
// can reach, holding the lock that says an instance runs and the local socket
// that marks its main window. The hand-over record is
// [u32 dwData][u32 length][length bytes], little-endian, answered by one byte.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <sys/un.h>

namespace app::InstanceChannel {

// "Open a document".
inline constexpr uint32_t kOpenDocument = 100;
// Longest path handed over (bytes); longer records are refused.
inline constexpr uint32_t kMaxPathBytes = 4096;
inline constexpr int kHeaderBytes = 8;
inline constexpr char kAcknowledge = 1;

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may
// enter, otherwise a 0700 folder of this user under the temporary folder.
// Empty when no such folder can be had (then no instance is ever found).
QString Folder();
QString SocketPath(const QString& folder);
QString LockPath(const QString& folder);
// The local socket address of path; empty when the path does not fit (with
// its closing NUL), as a cut one would name another file.
std::optional<sockaddr_un> SocketAddress(const QByteArray& path);

} // namespace app::InstanceChannel
