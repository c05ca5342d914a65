#pragma once

// How long the program under test, and the toolkit in a test's own process,
// may take, in milliseconds. Each bound holds for the real build on
// software GL on a busy machine. AddressSanitizer makes starting, drawing
// and ending several times slower, so every bound is scaled for it here, by
// the factor that scales ctest's own timeout of each test too
// (KELVANE_SLOWDOWN), and tests take their bounds from here only. A bound
// costs nothing while the test passes; quiet(), which a test sits out, is
// not scaled.
namespace TimeLimit {

// Starting the program until its windows show their first frames.
int start();
// One more frame of a view that already draws.
int frame();
// A window of the test's own process coming on screen or going, or a modal
// dialog being handled.
int window();
// The program ending once it has been told to, or a run of it that ends by
// itself, where how soon is not what is tested.
int end();
// The program ending after SIGTERM or SIGINT.
int endAfterSignal();
// The preview ending after its host window has gone; it looks for the host
// once a second.
int endAfterHostGone();
// A program of the test's own, not the one under test (a window manager
// getting ready, a shader validator doing its work).
int helperProgram();
// Building, checking or installing a package with the system's tools.
int packaging();
// A view that can be seen again drawing its next frame: it resumes within
// a second, and the frame is small.
int resumeWhenSeen();
// The program acting on a key, a click or a move once its windows show:
// ending, or showing what the input changed. A test that shows that input
// is ignored watches the program this long.
int inputHandled();
// Watching for what must not happen (a frame, a tick of a stopped timer, a
// line of output, a window closing), once what it follows has been waited
// for (the view told it is unseen, the log written, the host gone): what
// would happen shows well within this. The slowest of it is the preview's
// look for its host, once a second, which a sanitized build keeps too.
int quiet();
// Starting a program under Wine until its windows show their first frames:
// Wine starts a process slowly, more so the first in a new prefix.
int startUnderWine();

// milliseconds as this build needs them.
int scaled(int milliseconds);

} // namespace TimeLimit
