#pragma once

#include <QString>
#include <QtGlobal>

// Every hook that exists only for tests, in one place. Each lets a test
// reach a case the real system makes hard to reach (a copy that fails
// half-way, a disk that ignores case) or keeps a test out of the user's own
// files. Nothing in the program calls them, and each is named ...ForTesting.
//
// The platform core's hooks are declared here. The others belong to a class
// or to a library above the platform, and are declared there:
//   platform::fs::ReadAhead::injectFailuresForTesting, setDefaultLimitsForTesting,
//     waitUntilIdleForTesting, lastCountsForTesting, liveWorkersForTesting
//     (platform/core/ReadAhead.h)
//   GauModule::detail::PanelWalk::liveWorkersForTesting (engine/PanelWalk.h)
//   commands::setAfterDeleteHookForTesting (commands/core/CleanPlan.h)
//   platform::ui::setEditorLauncherForTesting (platform/gui/Editor.h)
//   MainForm::setPaintClockForTesting (app/MainForm.h)
namespace platform {

// Makes `folder` the program folder, as start-up would.
void setProgramFolderForTesting(const QString& folder);

// Forgets a stop that an earlier test asked for.
void resetStopForTesting();

} // namespace platform

namespace platform::fs {

#ifndef _WIN32
// The system's own lookups of names in `folder` ignore letter case from now
// on, as a FAT disk's do (a name that is not there exactly reaches the entry
// of another case). "" ends it.
void makeFolderCaseBlindForTesting(const QString& folder);
#endif

// Makes the next copy fail after `bytes` bytes with `errnoValue` (e.g.
// ENOSPC), to prove that a failing copy changes nothing.
void injectCopyFailureForTesting(qint64 bytes, int errnoValue);

} // namespace platform::fs
