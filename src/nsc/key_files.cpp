#include "nsc/key_files.h"

#include "nsc/filepath.h"

namespace corvane::nsc {

std::string KeyFilePath(const std::string& keysDir, const std::string& pub) {
  if (keysDir.empty() || pub.size() < 3) return "";
  return filepath::Join(keysDir,
                        "keys/" + pub.substr(0, 1) + "/" + pub.substr(1, 2) + "/" + pub + ".nk");
}

void EachKeyDir(
    const std::string& keysDir,
    const std::function<void(const std::string& dir, const std::vector<DirEntry>&)>& visit) {
  // A few thousand directory reads on a large store instead of a look-up
  // of each key's file.
  const std::string root = filepath::Join(keysDir, "keys");
  for (const std::string& kind : SubdirNames(root)) {
    for (const std::string& pair : SubdirNames(root + "/" + kind)) {
      const std::string dir = root + "/" + kind + "/" + pair;
      auto entries = ListDir(dir);
      if (entries) visit(dir, *entries);
    }
  }
}

}  // namespace corvane::nsc
