#pragma once

#include <QString>

namespace quillet::ui {

// Where the socket of this user's editor for this display lives. The program
// a user starts and the editor it becomes both ask here, so they always meet
// in the same place.
struct InstancePlace {
    // The socket's absolute path; empty when no private folder can be had.
    QString name;
    // Why a folder was passed over or none found; empty when all went well.
    QString problem;
};

// $QUILLET_INSTANCE when set (tests give each run its own). Otherwise the
// socket lies in $XDG_RUNTIME_DIR when that is a folder of this user's that
// no one else may write to, or else in $XDG_CACHE_HOME/quillet (by default
// ~/.cache/quillet, made with mode 0700) under the same condition. Never in
// a shared folder, where another user could take the name first.
InstancePlace instancePlace();

} // namespace quillet::ui
