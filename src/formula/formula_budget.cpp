/*
 * Counts the work of the formula running on each thread in one thread-local record, which nested
 * scopes share through a depth count and which refuses further charges once a bound is passed.
 */
#include "formula/formula_budget.h"

#include "formula/formula_error.h"
#include "formula/formula_limits.h"

namespace kolmo::formula {

namespace {

struct Spent {
    int scopes = 0;
    qsizetype text = 0;
    qsizetype digits = 0;
    int refused = 0;
    bool exhausted = false;
};

thread_local Spent spent;

void charge(qsizetype Spent::*counter, qsizetype amount, qsizetype bound) {
    if (spent.scopes == 0)
        return;
    spent.*counter += amount;
    if (spent.*counter > bound)
        spent.exhausted = true;
    // The flag is tested apart from the total: once text work has overrun, even a one-digit charge
    // throws, until an outermost scope resets the record.
    if (spent.exhausted) {
        ++spent.refused;
        throw FormulaFault(too_much_work_message());
    }
}

} // namespace

WorkBudget::WorkBudget() {
    if (spent.scopes == 0)
        spent = Spent{};
    ++spent.scopes;
}

WorkBudget::~WorkBudget() { --spent.scopes; }

void WorkBudget::charge_text(qsizetype characters) { charge(&Spent::text, characters, MAX_TEXT_WORK); }

void WorkBudget::charge_digits(qsizetype digits) { charge(&Spent::digits, digits, MAX_DIGIT_WORK); }

bool WorkBudget::exhausted() { return spent.scopes != 0 && spent.exhausted; }

WorkUsed WorkBudget::used() const { return {spent.text, spent.digits, spent.refused}; }

} // namespace kolmo::formula
