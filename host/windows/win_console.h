#pragma once

namespace kovalta::host {

// Output goes to the console the program was started from; under a debugger
// without one, a new console is created.
void attachConsole();

// COM for the main thread as a single-threaded apartment, for the process's life.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace kovalta::host
