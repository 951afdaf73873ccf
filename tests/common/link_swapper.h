// Swaps a symbolic link in and out of a file's place, over and over on a thread of its
// own, for tests of what a check of that file and its later use see: each swap is a
// rename(2), so the name always exists, now the file, now a link to one of `targets` (in
// turn). The file is back in its place when this ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testenv {

class LinkSwapper {
public:
    LinkSwapper(const std::filesystem::path& place, std::vector<std::filesystem::path> targets)
        : m_place(place.string()), m_real(m_place + ".real"), m_link(m_place + ".link"),
          m_back(m_place + ".back") {
        if (link(m_place.c_str(), m_real.c_str()) != 0) std::perror("LinkSwapper: link");
        m_thread = std::thread([this, targets = std::move(targets)] {
            for (size_t i = 0; !m_stop.load(); ++i) {
                const std::string target = targets[i % targets.size()].string();
                unlink(m_link.c_str());
                if (symlink(target.c_str(), m_link.c_str()) == 0 && rename(m_link.c_str(), m_place.c_str()) == 0)
                    ++m_swaps;
                unlink(m_back.c_str());
                if (link(m_real.c_str(), m_back.c_str()) == 0) rename(m_back.c_str(), m_place.c_str());
            }
        });
    }
    ~LinkSwapper() {
        m_stop = true;
        m_thread.join();
        rename(m_real.c_str(), m_place.c_str());
        unlink(m_link.c_str());
        unlink(m_back.c_str());
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    // How often the link has been put in the file's place so far.
    long Swaps() const { return m_swaps.load(); }

private:
    std::string m_place, m_real, m_link, m_back;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_swaps{0};
    std::thread m_thread;
};

}  // namespace testenv
