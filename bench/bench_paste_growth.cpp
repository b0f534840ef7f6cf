// The growth of the paste of a 30-parameter group into every element, its undo and its redo, from
// 20,000 to 100,000 elements: each library lives in a child process of its own, and the two take
// their rounds in turn, so that a spell of a busy machine slows both alike rather than whichever
// size ran then (between separate runs the 100,000 figures moved by a third).
//   paste_x, undo_x, redo_x   the median round at 100,000 / the median at 20,000
//   paste_ms_20k ... redo_ms_100k   those median rounds (wall time)
//   paste_x_fastest ...   the same of the fastest rounds, which one lucky round moves (at 20,000
//                         one undo a sixth faster than the others' median moved it by a tenth)
#include "library/library_reader.h"
#include "floor_library.h"
#include "paste_rounds.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

using namespace kolmo;

// A library read and indexed in a child process, which times one step at each request:
// 'p' a paste, 'u' an undo, 'r' a redo; 'q' ends it. A negative answer is a failure.
class RoundsChild {
public:
    explicit RoundsChild(int elements) {
        const QString path = bench::library_path(elements);   // written before the fork
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(to[1]);
            close(from[0]);
            serve(path, to[0], from[1]);
        }
        close(to[0]);
        close(from[1]);
        to_child_ = to[1];
        from_child_ = from[0];
    }
    RoundsChild(const RoundsChild&) = delete;
    RoundsChild& operator=(const RoundsChild&) = delete;
    ~RoundsChild() {
        if (pid_ <= 0)
            return;
        ask('q');
        close(to_child_);
        close(from_child_);
        waitpid(pid_, nullptr, 0);
    }

    // Once the library is read and indexed.
    bool ready() { return pid_ > 0 && answer() >= 0; }
    double ask(char step) {
        if (write(to_child_, &step, 1) != 1)
            return -1;
        return step == 'q' ? 0 : answer();
    }

private:
    double answer() {
        double ms = -1;
        return read(from_child_, &ms, sizeof ms) == sizeof ms ? ms : -1;
    }

    [[noreturn]] static void serve(const QString& path, int requests, int answers) {
        auto send = [answers](double ms) { (void)!write(answers, &ms, sizeof ms); };
        auto library = _extract_body_with_meta(path);
        if (!library) {
            send(-1);
            _exit(1);
        }
        bench::PasteRounds rounds(bench::elements_of(library->body));
        send(0);
        for (char step; read(requests, &step, 1) == 1 && step != 'q';) {
            if (step == 'p')
                send(rounds.paste().value_or(bench::Timed{-1}).wall_ms);
            else
                send((step == 'u' ? rounds.undo() : rounds.redo()).wall_ms);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

void BM_PasteGrowth(benchmark::State& state) {
    for (auto _ : state) {
        RoundsChild small(20000), large(100000);
        if (!small.ready() || !large.ready()) {
            state.SkipWithError("a library was not read");
            return;
        }
        // Seven pastes and nine undos and redos at each size, the sizes in turn and the one to go
        // first changing every round.
        std::vector<double> rounds[2][3];
        RoundsChild* const children[2] = {&small, &large};
        auto round = [&](int r, int kind, char step) {
            for (int k = 0; k < 2; ++k) {
                const int size = (r + k) % 2;
                const double ms = children[size]->ask(step);
                if (ms < 0)
                    return false;
                rounds[size][kind].push_back(ms);
            }
            return true;
        };
        bool ok = true;
        for (int r = 0; r < 7 && ok; ++r)
            ok = round(r, 0, 'p');
        for (int r = 0; r < 9 && ok; ++r)
            ok = round(r, 1, 'u') && round(r, 2, 'r');
        if (!ok) {
            state.SkipWithError("a step failed");
            return;
        }
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        const char* const names[3] = {"paste", "undo", "redo"};
        for (int kind = 0; kind < 3; ++kind) {
            const std::string name = names[kind];
            const std::vector<double>& at_20k = rounds[0][kind];
            const std::vector<double>& at_100k = rounds[1][kind];
            state.counters[name + "_x"] = median(at_100k) / median(at_20k);
            state.counters[name + "_ms_20k"] = median(at_20k);
            state.counters[name + "_ms_100k"] = median(at_100k);
            state.counters[name + "_x_fastest"] = fastest(at_100k) / fastest(at_20k);
        }
    }
}

} // namespace

BENCHMARK(BM_PasteGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
