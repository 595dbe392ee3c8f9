#pragma once

// How a dialog of one class is run: modally by the program, by an installed runner where
// there is one (tests drive the dialog and return its answer).

#include <functional>
#include <utility>

template <typename Dialog>
class DialogRunner {
public:
    using Runner = std::function<int(Dialog& dialog)>;

    // Installs the runner (an empty one restores the modal run); the one it replaces.
    static Runner Install(Runner runner)
    {
        Runner previous = std::move(Installed());
        Installed() = std::move(runner);
        return previous;
    }

    static int Run(Dialog& dialog) { return Installed() ? Installed()(dialog) : dialog.exec(); }

private:
    static Runner& Installed()
    {
        static Runner runner;
        return runner;
    }
};
