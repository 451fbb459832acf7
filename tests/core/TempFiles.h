// A fresh temporary folder for a test, removed with everything in it, and whole-file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

struct TTempDir {
    // mkdtemp creates the folder and writes its final name over the X's, so it needs a buffer that
    // can be changed.
    TTempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumko-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        // Resolves symbolic links, so that paths compare equal to ones the tested code has
        // resolved.
        Path = std::filesystem::canonical(tmpl).string();
    }
    ~TTempDir() { std::filesystem::remove_all(Path); }
    // A copy would remove the same folder a second time.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string File(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

// Binary mode keeps "\r\n" as it is. A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sets or clears an environment variable for the life of the object.
class TEnvVar {
public:
    TEnvVar(const char* name, const char* value) : Name(name) {
        // Copied at once, because setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name))
            Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvVar() {
        if (Old)
            setenv(Name, Old->c_str(), 1);
        else
            unsetenv(Name);
    }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* Name;
    std::optional<std::string> Old;
};
