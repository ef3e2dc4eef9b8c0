#pragma once
// Where nsc keeps the seeds of a keystore: each in a file named after its
// public key, two directories down from keys/ (nsc's GetKeyPath).

#include <functional>
#include <string>
#include <vector>

#include "nsc/fileio.h"

namespace corvane::nsc {

/// keysDir/keys/<first letter>/<next two letters>/<pub>.nk, where nsc looks
/// for the seed of pub; empty when keysDir is empty or pub too short.
std::string KeyFilePath(const std::string& keysDir, const std::string& pub);

/// Calls visit with each directory that nsc keeps key files in
/// (keysDir/keys/<kind>/<pair>) and its entries, kinds and pairs in name
/// order; a directory that cannot be listed is skipped.
void EachKeyDir(
    const std::string& keysDir,
    const std::function<void(const std::string& dir, const std::vector<DirEntry>&)>& visit);

}  // namespace corvane::nsc
