// The limit stage: the first N features, then the run stops early.
#include "stages.h"

namespace features {
namespace {

class Limit : public Stage {
  public:
    explicit Limit(long long count) : m_llCount(count) {}
    // Resetting here lets the same stage serve another run.
    bool Start(std::shared_ptr<const Schema>&, Report&) override {
        m_llPassed = 0;
        m_bStopped = false;
        return true;
    }
    // With count 2, the first two features pass and the third returns false and marks the stop;
    // with count 0, the first feature stops the run.
    bool Push(Feature& feature, Downstream& next, Report&) override {
        if (m_llPassed == m_llCount) {
            m_bStopped = true;
            return false;
        }
        ++m_llPassed;
        return next.Push(feature);
    }
    // Passing exactly count features with none after them still reports false.
    bool StoppedEarly() const override { return m_bStopped; }

  private:
    long long m_llCount;
    long long m_llPassed = 0;
    bool m_bStopped = false;
};

} // namespace

std::unique_ptr<Stage> MakeLimit(long long count) {
    return std::make_unique<Limit>(count);
}

} // namespace features
