#pragma once

#include <QCoreApplication>
#include <memory>

namespace platform {
class Error;
}

// The window front, as the build has it: the main window (Window.cpp), or,
// in a build without Qt Widgets, a word that there is none (NoWindow.cpp).
namespace window {

// The application object the window needs (it takes the toolkit's own
// options out of argv).
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv);

// Opens the main window and runs it until it closes; the exit code.
int run();

// Says that the program folder cannot be used, as the window says an error
// that ends the program.
void reportFatal(const platform::Error& error);

} // namespace window
