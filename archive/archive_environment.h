#pragma once
// What the archive needs from the engine shell, which installs an implementation at
// start-up. Without one, data paths are not changed (files are read and written in the
// current directory) and registry values are not stored.
class ArchiveEnvironment {
public:
    virtual ~ArchiveEnvironment() = default;
    // Changes the working directory to the data path of that name ("Scripts", "Working"
    // for the start-up directory; case is ignored). False when no such path is known.
    virtual bool ChangeDirByName(const char* pathName) = 0;
    // Stores a text (REG_SZ) value under the application's registry key.
    virtual void StoreRegistryText(const char* valueName, const char* text) = 0;
};

// Installs the environment (null removes it); the engine keeps ownership.
void SetArchiveEnvironment(ArchiveEnvironment* environment);

// Convenience calls that do nothing (and return false) without an environment.
bool ArchiveChangeDir(const char* pathName);
void ArchiveStoreRegistryText(const char* valueName, const char* text);
