#pragma once
#include <QtGlobal>

// The work one formula evaluation may do. The size bounds keep each value small, but a formula
// may still make thousands of values at those sizes; these totals stop it within a fraction of a
// second. Typical formulas make a few hundred characters and a few dozen digits.
namespace kolmo::formula {

inline constexpr qsizetype MAX_TEXT_WORK = 4'000'000;    // characters made by joining, repeating, str(),
                                                         // putting values in and rewriting for the fallbacks
inline constexpr qsizetype MAX_DIGIT_WORK = 100'000;     // decimal digits of the integers computed
inline constexpr qsizetype FAILED_PIECE_WORK = 2'000;    // characters a fallback counts for each piece it
                                                         // tried and passed over: a failure is thrown,
                                                         // worded and caught, as costly as that much text

// What an evaluation has charged: characters of text work and decimal digits.
struct WorkUsed {
    qsizetype text = 0;
    qsizetype digits = 0;
    int refused = 0;    // charges that found the budget spent; an evaluation that stops makes one
};

// The budget of the evaluation running on this thread. The outermost scope opens a fresh budget;
// scopes opened inside it (the fallbacks evaluate pieces of the same formula) draw on it. Outside
// any scope nothing is counted.
class WorkBudget {
public:
    WorkBudget();
    ~WorkBudget();
    WorkBudget(const WorkBudget&) = delete;
    WorkBudget& operator=(const WorkBudget&) = delete;

    // Each throws FormulaFault "Формула требует слишком много вычислений" once the evaluation's
    // total passes its bound; every later charge of that evaluation throws too.
    static void charge_text(qsizetype characters);
    static void charge_digits(qsizetype digits);

    // Whether the running evaluation has passed a bound, so a fallback that swallows failures
    // lets this one through.
    static bool exhausted();

    // What the running evaluation has charged so far; an outermost scope opened around one
    // evaluation reads what it cost.
    WorkUsed used() const;
};

} // namespace kolmo::formula
