// The page's host: a browser tab, which hands the program a file's bytes and takes bytes back
// as a download. Of the host file functions only the name's last part is needed there, for the
// name that decides a file's order and a new gzip member's name.
#include "host/host_file.h"

std::string host_base_name(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
