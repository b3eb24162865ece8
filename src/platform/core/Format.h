#pragma once

#include <QString>

namespace platform {

// `value` with `decimals` digits after the point, exactly as printf's "%.Nf" writes it in the
// C locale: a full stop whatever the user's locale, no grouping, and a value exactly half-way
// rounded to the even digit ("%.0f" of 2.5 is "2", of 3.5 is "4"). QString::asprintf rounds
// such halves up instead, and C's own printf follows the process locale, which Qt sets from
// the environment.
QString fixed(double value, int decimals);

} // namespace platform
