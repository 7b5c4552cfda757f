#pragma once

// A request to stop (Ctrl+C, SIGINT, SIGTERM; on Windows the console's
// Ctrl+C, Ctrl+Break and close) taken as a request, not as the end: while a
// StopRequest lives, such a signal only marks the request, so the work in
// hand can finish its step, record it and stop. Outside one, the signals do
// what they did before.
namespace platform {

class StopRequest {
public:
    // What the outermost StopRequest does with a signal that came while it
    // lived: Keep it for the work to see (requested()), or PassOn, once the
    // signals are given back, to the program's own handling, so that a
    // short step (a file written whole) is only ever delayed by a signal.
    enum Then { Keep, PassOn };
    // Takes the signals over (nests: the outermost one does).
    explicit StopRequest(Then then = Keep);
    ~StopRequest(); // gives them back as they were, then passes one on if asked
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // Whether a stop was asked for since the outermost StopRequest began.
    static bool requested();
    // The signal that asked (SIGINT, SIGTERM; on Windows the console event
    // number), 0 when none did.
    static int signal();
    // signal(), and forgets it: what a front asks once a command is over.
    static int takeSignal();
};

} // namespace platform
