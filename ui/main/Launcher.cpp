// The program users start. It links no GUI library, so a start that only
// hands its files to the running editor loads little and ends quickly; any
// other start becomes the editor program, with the same arguments.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "main/CommandLine.h"
#include "main/SingleInstance.h"

int main(int argc, char** argv)
{
    using namespace quillet::ui;
    // Where Qt's options may stand, only the editor's QApplication can tell
    // files from them: it asks the running editor itself.
    if (const std::optional<QStringList> files = filesBeforeStart(argc, argv)) {
        if (SingleInstance(SingleInstance::defaultServerName()).handOver(*files))
            return 0;
        setenv("QUILLET_RUNNING_EDITOR_ASKED", "1", 1);
    }

    // Installed, the editor lies under libexec; in the build tree, beside us.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : self.parent_path();
    for (const std::filesystem::path& editor : {folder / QUILLET_EDITOR_FROM_BINDIR / "quillet-editor",
                                                folder / "quillet-editor"}) {
        if (::access(editor.c_str(), X_OK) == 0) {
            ::execv(editor.c_str(), argv);
            std::fprintf(stderr, "quillet: cannot start %s: %s\n", editor.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::fprintf(stderr, "quillet: quillet-editor is missing beside %s\n", folder.c_str());
    return 1;
}
