// The four passes of one iteration of symslv's conjugate-gradient loop on
// one thread, callable one by one so that the solver benchmark can time
// each against the memory bandwidth.  The run calls them only through
// symslv.  Vectors of n values, 0-based; the pattern and the factor as in
// symslv.hpp; w is the reciprocal diagonal of the factor, negative on the
// rows left out of the norms (block 2 of symslv's scratch).
#pragma once

namespace quelm::symslv_pass {

// q = A p (q zero on entry); returns p.q.
double matvec(double* q, const double* p, int n, const int* topol, const int* ja, const double* a);

// r -= alpha q, x += alpha p and the forward solve of z = U^-T r (z zero on
// entry); returns r.r over the counted rows.
double forward(double* z, double* r, double* x, const double* p, const double* q, const double* w, double alpha,
               int n, const int* topol, const int* ja, const double* u);

// The backward solve of z in place; returns z.q and clears q.
double backward(double* z, double* q, const double* w, int n, const int* topol, const int* ja, const double* u);

// p = z + beta p; returns r.p and clears z.
double update(double* p, double* z, const double* r, double beta, int n);

}  // namespace quelm::symslv_pass
