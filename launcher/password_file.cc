/*
 * Takes a password from the first line of a file, after checks of type, owner and mode made on the
 * open descriptor, so the file checked is the file read; a refusal returns an error text and no
 * password.
 */
#include "launcher/password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"
#include "common/unique_fd.h"

namespace {

constexpr std::size_t PASSWORD_FILE_MAX = 4096;

PasswordFile refused(const std::string& path, const char* why) {
  return {std::nullopt, "the password file '" + path + "' " + why};
}

}  // namespace

PasswordFile read_password_file(const std::string& path, PasswordFileKind kind) {
  const bool credential = kind == PasswordFileKind::systemd_credential;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return refused(path, "cannot be opened");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return refused(path, "is not a regular file");
  if (st.st_uid != ::geteuid() && !(credential && st.st_uid == 0)) return refused(path, "belongs to another user");
  // A credential of mode 0440 passes, as 0440 & 027 is 0; an owner_only file of mode 0640 leaves
  // 040 under 077 and is refused.
  const mode_t others = credential ? 027 : 077;  // a credential's group bits carry its ACL
  if ((st.st_mode & others) != 0) return refused(path, "may be read by other users; make it owner-only (chmod 600)");
  std::string text = read_upto(fd.get(), PASSWORD_FILE_MAX);
  text.resize(text.find_first_of("\r\n") == std::string::npos ? text.size() : text.find_first_of("\r\n"));
  if (text.empty()) return refused(path, "holds no password on its first line");
  return {std::move(text), {}};
}
