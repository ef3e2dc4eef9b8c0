#pragma once
// Plans that read an account or a user from a JWT (or creds) file into the
// store, and that write an entity's signed JWT to a file.

#include <string>

#include "base/error.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// Adds the account of the JWT file, or with overwrite replaces the account
/// of the same name; force accepts another operator's signature.
Plan ImportAccount(const std::string& file, bool overwrite, bool force, bool skipValidation);

/// Adds the user of the JWT or creds file to the account that issued it, or
/// with overwrite replaces the user of the same name.
Plan ImportUser(const std::string& file, bool overwrite, bool skipValidation);

/// A file to import, read once: what is checked of it is what nsc reads.
struct ImportFile {
  std::string Path;     // as given
  std::string Content;  // the bytes read
  std::string Name;     // the name claim of its JWT (NameInJWT), possibly empty
};

/// The file read whole (ReadFile) with the name in its JWT; fails with the
/// read's error or NameInJWT's.
Expected<ImportFile> ReadImportFile(const std::string& path);

/// ImportAccount and ImportUser of a private copy of the file's Content
/// (TokenFile::CopyOf under the same file name, which nsc requires to end in
/// .jwt or .creds), made before nsc reads it and removed after: the file
/// itself may change once it was read. The plan is refused when it is
/// confirmed unless the file still holds Content.
Plan ImportAccount(const ImportFile& file, bool overwrite, bool force, bool skipValidation);
Plan ImportUser(const ImportFile& file, bool overwrite, bool skipValidation);

/// The name claim of the JWT in a JWT or creds file, found as nsc finds it
/// (the first decorated block, else the whole trimmed text); empty when the
/// JWT has none. nsc makes it a path in the store. Fails when the file cannot
/// be read or holds no JWT payload of JSON.
Expected<std::string> NameInJWTFile(const std::string& path);

/// The same for the text of such a file; fails when it holds no JWT payload
/// of JSON.
Expected<std::string> NameInJWT(const std::string& text);

/// The JWT in the text of a JWT or creds file, found as nsc finds it (the
/// first decorated block, else the whole trimmed text).
std::string JWTIn(const std::string& text);

/// Writes the JWT of the operator, an account or a user (kind 0, 1, 2) to the
/// file (passed through PathArg); the account name is read for a user only.
/// Another kind gives an empty plan.
Plan ExportJWT(int kind, const std::string& account, const std::string& name,
               const std::string& file);

}  // namespace corvane::nsc
