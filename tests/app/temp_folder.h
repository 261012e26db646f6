/*
 * Creates a uniquely named folder under the system temporary directory on construction and deletes
 * it with all its contents on destruction.
 */
#pragma once
// A private temporary folder (mode 0700), removed with its contents.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-app-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure fPath stays empty, Path returns an empty
    // string and nothing is removed later.
    if (::mkdtemp(pattern.data()) != nullptr) fPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return fPath; }
  std::string operator/(const std::string& name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};
