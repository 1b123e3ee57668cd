// Shell file types, written under the classes root of the registry store, and the
// command-line switch parser.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/game_engine.h"
#include "foundation/message_manager.h"
#include "platform/win32/registry.h"

namespace {

// The program the shell should start. On this platform the executable is not named after
// the application, so the command names the real one.
std::string ExecutablePath()
{
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing; the path is then
    // returned as an empty string.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty result makes executableUsable false in RegisterFileType, so neither an icon nor a
    // command is written.
    return error ? std::string() : path.string();
}

bool SetDefaultValue(HKEY key, const char* text)
{
    // The byte count includes the terminator.
    return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text)) + 1) == ERROR_SUCCESS;
}

bool CreateKey(HKEY parent, const char* name, HKEY* key)
{
    // This opens the key if it exists and creates it otherwise, with full access; the caller must
    // close the key.
    return RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key, nullptr) ==
           ERROR_SUCCESS;
}

}  // namespace

void GameEngine::RegisterFileType(const char* description, const char* extension, int32_t iconIndex, const char* verb,
                                  const char* arguments)
{
    // Nothing is written without an extension that starts with a dot, a description, and an
    // application name already set.
    if (extension == nullptr || extension[0] != '.' || description == nullptr || applicationName[0] == '\0') {
        return;
    }
    HKEY extensionKey;
    if (!CreateKey(HKEY_CLASSES_ROOT, extension, &extensionKey)) {
        return;
    }

    char progId[128];
    // The extension without its dot becomes part of the id; for example, ".sav" for application
    // "Game" ends in ".Game.savFile".
    std::snprintf(progId, sizeof progId, "Thornquillery.%s.%sFile", applicationName, extension + 1);
    const std::string executable = ExecutablePath();
    // A path with a quote in it would break out of the quoted command: write no command then.
    const bool executableUsable = !executable.empty() && executable.find('"') == std::string::npos;
    char iconText[MAX_PATH + 32];
    std::snprintf(iconText, sizeof iconText, "%s,%d", executable.c_str(), static_cast<int>(iconIndex));

    // With neither an icon nor a verb, the extension key is left open or created but gets no
    // value.
    if (iconIndex < 0 && verb == nullptr) {
        RegCloseKey(extensionKey);
        return;
    }
    SetDefaultValue(extensionKey, progId);

    HKEY progKey;
    if (!CreateKey(HKEY_CLASSES_ROOT, progId, &progKey)) {
        RegCloseKey(extensionKey);
        return;
    }
    SetDefaultValue(progKey, description);

    // The icon entry is "executable,index", with the index as the caller gave it.
    if (iconIndex >= 0 && executableUsable) {
        HKEY iconKey;
        if (CreateKey(progKey, "DefaultIcon", &iconKey)) {
            SetDefaultValue(iconKey, iconText);
            RegCloseKey(iconKey);
        }
    }

    if (verb != nullptr && executableUsable) {
        HKEY shellKey;
        if (CreateKey(progKey, "Shell", &shellKey)) {
            HKEY verbKey;
            if (CreateKey(shellKey, verb, &verbKey)) {
                HKEY commandKey;
                if (CreateKey(verbKey, "Command", &commandKey)) {
                    // For example, arguments "%1" give the command "\"<executable>\" %1".
                    const std::string command = "\"" + executable + "\" " + (arguments != nullptr ? arguments : "");
                    SetDefaultValue(commandKey, command.c_str());
                    RegCloseKey(commandKey);
                }
                RegCloseKey(verbKey);
            }
            RegCloseKey(shellKey);
        }
    }
    // Keys are closed child first, ending with the extension key.
    RegCloseKey(progKey);
    RegCloseKey(extensionKey);
}

void GameEngine::ParseCommandLine(CommandSwitchHandler handler, const char* commandLine)
{
    if (handler == nullptr) {
        // A null handler or a null command line both select kLaunchGame without any parsing.
        startupSettings.launchMode = kLaunchGame;
        return;
    }
    HandlerSwitchTarget target(handler);
    ParseCommandLine(target, commandLine);
}

void GameEngine::ParseCommandLine(CommandSwitchTarget& target, const char* commandLine)
{
    if (commandLine == nullptr) {
        startupSettings.launchMode = kLaunchGame;
        return;
    }
    // ParseCommandSwitches returns how many words it cut; a warning reports that count and the
    // kCommandWordMax limit.
    const int cut = ParseCommandSwitches(target, commandLine);
    if (cut > 0) {
        LogWarningLine("%d command-line word(s) cut to %d characters", cut, static_cast<int>(kCommandWordMax));
    }
}
