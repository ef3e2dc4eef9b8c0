#include "ui/actions/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ui/actions/expand_path.h"

namespace corvane::ui {

bool blankAnswer(const std::string& answer) {
  return answer.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::optional<std::string> checkOutputPath(const std::string& answer) {
  if (blankAnswer(answer)) return std::nullopt;
  struct stat st {};
  if (::stat(expandPath(answer).c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return "that is a directory: give the path of a file";
  if (!S_ISREG(st.st_mode)) return "that is not a regular file";
  return std::nullopt;
}

nsc::Plan outputPlan(const std::string& title, const std::string& desc, nsc::ArgList args,
                     const std::string& path, bool secret) {
  nsc::Plan plan;
  plan.Title = title;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    plan.Add(desc, std::move(args));
    return plan;
  }
  if (secret) {
    // nsc keeps the mode of a file it writes over, which may let others read
    // it; made private first, the file never holds the secret while open.
    plan.AddLocal("make the file readable by its owner only",
                  [path]() -> std::optional<Error> {
                    if (::chmod(path.c_str(), 0600) != 0) {
                      return Error("chmod " + path + ": " + std::strerror(errno));
                    }
                    return std::nullopt;
                  },
                  {"chmod", "600", path});
  }
  plan.AddDanger(desc, std::move(args));
  plan.Notes.push_back(path + " exists and will be overwritten");
  return plan;
}

}  // namespace corvane::ui
