#pragma once

// What a test built for Windows needs to know about where it runs.
namespace Wine {

// Whether this process runs under Wine rather than on Windows; false on
// every other system. The toolkit's font dialog crashes under Wine.
bool running();

} // namespace Wine
