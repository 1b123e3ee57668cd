// Loading scripts from text or from their compiled ".Quib" form, and the two tools.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "archive/archive_environment.h"
#include "archive/game_file.h"
#include "archive/gfs.h"
#include "foundation/message_manager.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "platform/win32/files.h"
#include "script/script_manager.h"
#include "script/served_compiled.h"
#include "script/source_stamp.h"

namespace {

constexpr int kNameSize = 256;

// The name with its extension replaced (or appended); false when it does not fit.
bool WithExtension(char* out, const char* name, const char* extension)
{
    if (StrCopyN(out, name, kNameSize) == nullptr || std::strlen(name) >= static_cast<size_t>(kNameSize)) {
        return false;
    }
    return SetExtension(out, extension, kNameSize);
}

bool BaseNameWithExtension(char* out, const char* path, const char* extension)
{
    char base[kNameSize];
    if (StrCopyN(base, path, sizeof base) == nullptr) {
        return false;
    }
    StripDirectory(base);
    return base[0] != '\0' && WithExtension(out, base, extension);
}

bool CompiledFileExists(const char* name)
{
    FILE* file = PlatformOpenFile(name, "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

bool ScriptManager::LoadScript(const char* fileName, bool isInclude)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        Error("Invalid file name");
        return false;
    }
    char compiled[kNameSize];
    if (!WithExtension(compiled, fileName, ".Quib")) {
        Error("Invalid file name");
        return false;
    }
    if (CompiledFileExists(compiled)) {
        // The compiled form is a cache of the texts: it serves while the text is absent or it
        // and its includes are the ones it was compiled from. Loading changes the working
        // directory; the texts are judged, and a fall-back reads them, where it was found.
        const bool haveText = CompiledFileExists(fileName);
        char directory[MAX_PATH];
        const bool haveDirectory = _getcwd(directory, sizeof directory) != nullptr;
        // An include appends the compiled tokens where it stands.
        const CompiledLoad loaded =
            LoadCompiledInto(compiled, isInclude, haveText ? fileName : nullptr, haveDirectory ? directory : nullptr);
        // A failed start sets aside what served it, so the text gets its turn.
        if (loaded == CompiledLoad::Loaded && haveText && haveDirectory) {
            NoteServedCompiledScript(directory, compiled, fileName);
        }
        if (loaded == CompiledLoad::Loaded && !isInclude) {
            return true;
        }
        if (haveDirectory) {
            _chdir(directory);
        }
        if (loaded == CompiledLoad::Loaded) {
            return true;
        }
        if (!haveText) {
            Error("Cannot Find File");
            return false;
        }
        if (loaded == CompiledLoad::Failed) {
            LogWarningLine("Compiled script %s cannot be used, compiling the text", compiled);
        } else {
            LogLine("Compiled script %s is not of its texts, compiling the text", compiled);
        }
    }
    return CompileText(fileName, compiled, isInclude);
}

bool ScriptManager::CompileText(const char* fileName, const char* compiled, bool isInclude)
{
    // A top-level text records what it reads: itself (first), then each include.
    SourceList* const outer = recording;
    std::unique_ptr<SourceList> texts;
    // Where the text is, for a failed start to find the compiled file it writes.
    char directory[MAX_PATH];
    bool haveDirectory = false;
    if (!isInclude) {
        texts.reset(new (std::nothrow) SourceList{});
        recording = texts.get();
        haveDirectory = _getcwd(directory, sizeof directory) != nullptr;
    }
    const bool opened = OpenScript(fileName);
    if (!opened) {
        recording = outer;
        Error("Cannot Find File");
        return false;
    }
    const int32_t errorsBefore = errorCount;
    Compile(includes[includeDepth - 1].text);
    CloseScript();
    recording = outer;
    if (isInclude) {
        return true;
    }
    // A script whose compile reported errors is not cached: its ".Quib" would hide the
    // errors on every later run. One whose texts are not all recorded would be trusted
    // over an edited include.
    if (errorCount != errorsBefore) {
        return true;
    }
    if (texts == nullptr || texts->overflowed) {
        LogWarningLine("Compiled script %s not written : it includes more than %d texts", compiled,
                       SourceList::kMaxTexts - 1);
        cacheWriteFailed = true;
    } else if (!SaveCompiledFile(compiled, texts.get())) {
        cacheWriteFailed = true;
    } else if (haveDirectory) {
        NoteWrittenCompiledScript(directory, compiled, fileName);
    }
    return true;
}

ScriptManager::CompiledLoad ScriptManager::LoadCompiledInto(const char* fileName, bool append, const char* textName,
                                                            const char* textDirectory)
{
    if (!BeginLoadGameFile("Scripts", fileName)) {
        return CompiledLoad::Failed;
    }
    // Read into a layer of its own, so a damaged file leaves the current tokens as they were.
    ScriptLayer loaded;
    bool complete = SerializeLayer(&loaded);
    const std::unique_ptr<SourceList> sources(new (std::nothrow) SourceList{});
    SourceRecordKind kind = SourceRecordKind::None;
    complete = complete && sources != nullptr && SerializeSources(sources.get(), &kind);
    complete = EndLoadGameFile() && complete;
    if (!complete) {
        LogWarningLine("Compiled script is damaged : %s", fileName);
        DeleteLayerTokens(&loaded);
        return CompiledLoad::Failed;
    }
    if (textName != nullptr) {
        // The texts are where the compiled file was found; the archive left us at "Working".
        if (textDirectory != nullptr) {
            _chdir(textDirectory);
        }
        const bool same = SourcesMatch(*sources, textName);
        ArchiveChangeDir("Working");
        if (!same) {
            DeleteLayerTokens(&loaded);
            return CompiledLoad::NotOfTheText;
        }
    }
    // Tokens that stand in an including script's compile bring the texts they came from (its
    // own text only when it is there: one never read is no text to judge a cache by).
    if (recording != nullptr && kind != SourceRecordKind::None) {
        for (int32_t i = textName != nullptr ? 0 : 1; i < sources->count; ++i) {
            AddSource(recording, i == 0 ? textName : sources->texts[i].name, sources->texts[i].stamp);
        }
    }
    if (!append) {
        DeleteLayerTokens(currentLayer);
    }
    MoveLayerTokens(&loaded, currentLayer);
    return CompiledLoad::Loaded;
}

bool ScriptManager::LoadLayerFile(const char* fileName)
{
    return fileName != nullptr && LoadCompiledInto(fileName, false, nullptr, nullptr) == CompiledLoad::Loaded;
}

bool ScriptManager::SaveLayerFile(const char* fileName)
{
    return SaveCompiledFile(fileName, nullptr);
}

bool ScriptManager::SaveCompiledFile(const char* fileName, SourceList* texts)
{
    if (fileName == nullptr || !BeginSaveGameFile(true, true)) {
        return false;
    }
    SerializeLayer(currentLayer);
    SourceRecordKind kind = SourceRecordKind::Texts;
    if (texts != nullptr) {
        SerializeSources(texts, &kind);
    }
    return EndSaveGameFile("Scripts", fileName);
}

bool ScriptManager::ViewCompiledFile(const char* fileName)
{
    char compiled[kNameSize];
    char textName[kNameSize];
    if (fileName == nullptr || !BaseNameWithExtension(compiled, fileName, ".Quib") ||
        !BaseNameWithExtension(textName, fileName, ".Txt")) {
        LogWarningLine("Script tool : invalid file name");
        return false;
    }
    ScriptLayer local;
    PushLayer(&local);
    bool done = false;
    FILE* file = PlatformOpenFile(compiled, "rb");
    if (file == nullptr) {
        LogWarningLine("Script tool : cannot open %s", compiled);
    } else if (GFS::Prepare(GFS::kModeLoad, false, false, false) != 1) {
        std::fclose(file);
    } else {
        LogPriorityLine(kLogLevelFiles, "Game Filename : %s", compiled);
        const bool read = GFS::LoadBlockFromFile(file);
        std::fclose(file);
        if (!read) {
            GFS::Destroy(true);
        } else if (GFS::Process() == 1) {
            GFS::SerialIdent(kGameFileIdent, 0.0f);
            const bool complete = SerializeLayer(&local);
            // What it was compiled from, when recorded; a damaged record leaves the data unread.
            const std::unique_ptr<SourceList> sources(new (std::nothrow) SourceList{});
            SourceRecordKind kind = SourceRecordKind::None;
            if (complete && sources != nullptr) {
                SerializeSources(sources.get(), &kind);
            }
            EndLoadGameFile();
            done = complete && DumpText(&local, textName);
        }
        if (!done) {
            LogWarningLine("Script tool : cannot dump %s", compiled);
        }
    }
    PopLayer(true);
    ClearLayer(&local);
    return done;
}

bool ScriptManager::CompileFile(const char* fileName)
{
    char script[kNameSize];
    if (fileName == nullptr || !BaseNameWithExtension(script, fileName, ".Dat")) {
        LogWarningLine("Script tool : invalid file name");
        return false;
    }
    ScriptLayer local;
    PushLayer(&local);
    const int32_t errorsBefore = errorCount;
    cacheWriteFailed = false;
    const bool loaded = LoadScript(script, false);
    // Writing the compiled file is the tool's whole job.
    const bool done = loaded && errorCount == errorsBefore && !cacheWriteFailed;
    if (!done) {
        LogWarningLine("Script tool : compiling %s failed", script);
    }
    PopLayer(true);
    ClearLayer(&local);
    return done;
}
