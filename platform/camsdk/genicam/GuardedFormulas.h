// Formulas whose condition guards a division, made safe for the GenICam engine: Aravis
// evaluates both branches of "C ? T : F", and a division by zero in the branch not taken
// makes the whole formula read 0 ("(A > 0) ? (1 / A) : 5" with A = 0 reads 0, not 5).
#pragma once

#include <string>

namespace wox {
namespace genicam {

// The formula with every divisor inside a branch of a condition made nonzero whenever that
// branch (or one around it) is not taken: "D" becomes "((D) + ((D) = 0) * (N))", N counting
// the conditions on the way that do not take the branch. Where every branch on the way is
// taken, N is 0 and the divisor is the same value: a division by zero there is the engine's
// as before. `integer`: the formula is evaluated in integers (IntSwissKnife, IntConverter),
// else in doubles, whose conditions the engine cuts to integers. "" when the formula has no
// division inside a condition, or when it is not made of what this reads (the formula is
// then the engine's as it is).
std::string guardedFormula(const std::string& formula, bool integer);

// The description with the formulas of its SwissKnife, IntSwissKnife, Converter and
// IntConverter nodes guarded so; the text itself when none needed it.
std::string withGuardedFormulas(const std::string& text);

}  // namespace genicam
}  // namespace wox
