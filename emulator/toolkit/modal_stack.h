// The windows whose DoModal loops run, outermost first. Input goes only to the innermost
// one and to the windows it owns.
#pragma once

#include <algorithm>
#include <vector>

class CMzWnd;

namespace emu {

class ModalStack {
public:
    static void Push(CMzWnd* wnd) { Windows().push_back(wnd); }
    static void Pop(CMzWnd* wnd) { Forget(wnd); }
    static void Forget(CMzWnd* wnd) {
        auto& w = Windows();
        w.erase(std::remove(w.begin(), w.end(), wnd), w.end());
    }
    static CMzWnd* Innermost() { return Windows().empty() ? nullptr : Windows().back(); }
    static int Depth() { return static_cast<int>(Windows().size()); }

private:
    // Never destroyed: global windows may still look at it at process exit.
    static std::vector<CMzWnd*>& Windows() {
        static auto* windows = new std::vector<CMzWnd*>;
        return *windows;
    }
};

}  // namespace emu
