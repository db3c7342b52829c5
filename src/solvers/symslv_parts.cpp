// Conjugate gradients with the IC(0) preconditioner, its factor and
// triangular solves task by task on the threads.
//
// The factor is formed row by row: each row gathers the updates of the rows
// above it (through the entries below the diagonal by rows), in ascending
// order, as the serial factor pushes them, so it is incldp's to the last
// bit.  The forward solve gathers the same way; the backward solve gathers
// along each row.  So a task writes only its own rows and reads rows of the
// tasks it waits for, which are done.
//
// A whole solve is one parallel region.  Between its phases the threads
// wait for one another, and a task for the tasks before it, by spinning
// briefly and then sleeping on the awaited value: a region per phase, or
// OpenMP's barriers under OMP_WAIT_POLICY=passive (which sleep at once),
// would put the threads to sleep and wake them a dozen times per iteration,
// which costs more than the phases.
// Every thread computes the scalars of the iteration (alpha, beta, the norms)
// from the same partial sums in the same order, so all take the same
// decisions.
//
// LFACT receives a copy of the factor's entries below the diagonal by rows
// (in the order of the lower rows), which the forward solve reads in order.
// Scratch SCR (5 N values) as in symslv: block 1 z (at the end the true
// residual with the prescribed rows zeroed), block 2 the reciprocal diagonal
// of the factor, negative on the prescribed rows, which the norms leave out;
// block 3 q, block 4 r, block 5 p.
#include "solvers/symslv_parts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"
#include "solvers/symslv_rows.hpp"

namespace quelm {

using namespace symslv_rows;

namespace {

void require(bool ok, const char* what) {
  if (!ok) fatal_error(std::string("symmetric solver on threads: ") + what);
}

// What the threads of one region share: a barrier, the tickets by which
// they take the tasks, the sweep each task last finished, the partial sums.
struct Shared {
  std::atomic<int> arrived{0}, generation{0}, ticket{0};
  std::atomic<bool> failed{false};
  std::atomic<int> done[PARTS_MAX_TASKS];
  double blocks_a[ORDERED_SUM_MAXBLOCKS], blocks_b[ORDERED_SUM_MAXBLOCKS];
  double tasks_f[PARTS_MAX_TASKS], tasks_b[PARTS_MAX_TASKS];
  explicit Shared(int ntasks) {
    for (int t = 0; t < ntasks; ++t) done[t].store(0, std::memory_order_relaxed);
  }
};

// One thread's view of the region.
class Team {
 public:
  Team(Shared& s, const PartsOrder& o, int tid, int nthreads) : s_(s), o_(o), tid_(tid), n_(nthreads) {}
  int tid() const { return tid_; }

  void barrier() {
    if (n_ == 1) return;
    const int g = s_.generation.load(std::memory_order_acquire);
    if (s_.arrived.fetch_add(1, std::memory_order_acq_rel) == n_ - 1) {
      s_.arrived.store(0, std::memory_order_relaxed);
      s_.generation.store(g + 1, std::memory_order_release);
      s_.generation.notify_all();
      return;
    }
    await_value(s_.generation, [g](int v) { return v != g; });
  }

  // body(t) for every task, each once the tasks it waits for are done, the
  // tasks taken in the sweep's order by tickets (every thread draws exactly
  // one ticket past the last task, so the next sweep starts from a known
  // count); ends with a barrier and returns the tasks' values added in task
  // order.
  template <bool BACKWARD, class F>
  double sweep(double* part, F&& body) {
    const int nt = o_.tasks();
    const int* order = (BACKWARD ? o_.border : o_.forder).data();
    const int* start = (BACKWARD ? o_.bstart : o_.fstart).data();
    const int* wait = (BACKWARD ? o_.bwait : o_.fwait).data();
    const int id = ++sweep_;
    const int base = ticket_base_;
    ticket_base_ += nt + n_;
    for (;;) {
      const int k = s_.ticket.fetch_add(1, std::memory_order_relaxed) - base;
      if (k >= nt) break;
      const int t = order[k];
      for (int q = start[t]; q < start[t + 1]; ++q) await_value(s_.done[wait[q]], [id](int v) { return v == id; });
      part[t] = body(t);
      s_.done[t].store(id, std::memory_order_release);
      s_.done[t].notify_all();
    }
    barrier();
    double sum = 0.0;
    for (int t = 0; t < nt; ++t) sum += part[t];
    return sum;
  }

  // body(i) for the rows [0, n) split among the threads; ends with a barrier.
  template <class F>
  void rows(int n, F&& body) {
    const int beg = static_cast<int>(static_cast<long long>(n) * tid_ / n_);
    const int end = static_cast<int>(static_cast<long long>(n) * (tid_ + 1) / n_);
    for (int i = beg; i < end; ++i) body(i);
    barrier();
  }

  // The sum of term(i), i in [0, n), in ordered_sum's blocks and order (the
  // same bits), the blocks split among the threads; ends with a barrier.
  template <class F>
  double sum(int n, double* part, F&& term) {
    const int bs = ordered_sum_block(n);
    const int nb = (n + bs - 1) / bs;
    for (int b = tid_; b < nb; b += n_) {
      const int beg = b * bs, end = std::min(n, beg + bs);
      double s = 0.0;
      for (int i = beg; i < end; ++i) s += term(i);
      part[b] = s;
    }
    barrier();
    double s = 0.0;
    for (int b = 0; b < nb; ++b) s += part[b];
    return s;
  }

 private:
  Shared& s_;
  const PartsOrder& o_;
  int tid_, n_;
  int ticket_base_ = 0, sweep_ = 0;
};

// Row i (0-based) occupies positions topol[i]-1 .. topol[i+1]-2 (0-based),
// the diagonal first; columns in ja are 1-based.  The lower rows give, for
// row i, the positions lpos and rows lrow (0-based) of its entries (k, i),
// k < i, ascending.
struct Rows {
  const int *topol, *ja, *lstart, *lpos, *lrow, *task;
  int last, lower_last;  // the last stored entry, the last entry below the diagonal (0-based)
  Rows(std::span<const int> TOPOL, std::span<const int> JA, const LowerRows& lo, const PartsOrder& o, int N)
      : topol(TOPOL.data()), ja(JA.data()), lstart(lo.start.data()), lpos(lo.pos.data()), lrow(lo.row.data()),
        task(o.task.data()), last(topol[N] - 2), lower_last(std::max(lstart[N] - 1, 0)) {}
};

// The factor's rows of task t; false when a pivot was not positive.
bool factor_task(const Rows& v, int t, const double* __restrict a, double* __restrict u, double* __restrict l) {
  for (int i = v.task[t]; i < v.task[t + 1]; ++i) {
    const int beg = v.topol[i] - 1, end = v.topol[i + 1] - 1;
    ahead_up(a, v.ja, beg, v.last);
    __builtin_prefetch(u + std::min(beg + AHEAD, v.last));
    __builtin_prefetch(v.lpos + std::min(v.lstart[i] + 2 * AHEAD, v.lower_last));
    __builtin_prefetch(v.lrow + std::min(v.lstart[i] + 2 * AHEAD, v.lower_last));
    for (int m = beg + 1; m < end; ++m) u[m] = 0.0;
    double sd = 0.0;
    for (int q = v.lstart[i]; q < v.lstart[i + 1]; ++q) {
      const int k = v.lrow[q], pk = v.lpos[q];
      const double uk = u[pk];
      l[q] = uk;
      sd += uk * uk;
      int l = pk + 1, m = beg + 1;
      const int lend = v.topol[k + 1] - 1;
      while (l < lend && m < end) {
        const int cl = v.ja[l], cm = v.ja[m];
        if (cl == cm) {
          u[m] += uk * u[l];
          ++l;
          ++m;
        } else if (cl < cm) {
          ++l;  // fill-in outside the pattern: dropped
        } else {
          ++m;
        }
      }
    }
    const double d = a[beg] - sd;
    if (d <= 0.0) return false;  // a NaN pivot is not caught here and goes on into the factor
    const double uii = std::sqrt(d);
    u[beg] = uii;
    for (int m = beg + 1; m < end; ++m) u[m] = (a[m] - u[m]) / uii;
  }
  return true;
}

// Forward solve U^T y = v on the rows of task t (l: the factor's entries
// below the diagonal by rows, in the order of the lower rows); with UPDATE, v is first
// updated as r -= alpha q (with x += alpha p).  Returns the task's sum of
// v(i)^2 over the counted rows.
template <bool UPDATE>
double forward_task(const Rows& o, int t, double* __restrict y, double* __restrict v, double* __restrict x,
                    const double* __restrict p, const double* __restrict q, const double* __restrict w, double alpha,
                    const double* __restrict l) {
  double s = 0.0;
  for (int i = o.task[t]; i < o.task[t + 1]; ++i) {
    double vi = v[i];
    if constexpr (UPDATE) {
      vi -= alpha * q[i];
      v[i] = vi;
      x[i] += alpha * p[i];
    }
    const double wi = w[i];
    s += counted(wi) ? vi * vi : 0.0;
    double g = 0.0;
    ahead_up(l, o.lrow, o.lstart[i], o.lower_last);
    for (int k = o.lstart[i]; k < o.lstart[i + 1]; ++k) g += l[k] * y[o.lrow[k]];
    y[i] = (vi - g) * magnitude(wi);
  }
  return s;
}

// Backward solve U y = y in place on the rows of task t; returns the task's
// sum of y(i)*q(i) when WITH_Q.
template <bool WITH_Q>
double backward_task(const Rows& o, int t, double* __restrict y, const double* __restrict q,
                     const double* __restrict w, const double* __restrict u) {
  double s = 0.0;
  for (int i = o.task[t + 1] - 1; i >= o.task[t]; --i) {
    const int beg = o.topol[i] - 1, end = o.topol[i + 1] - 1;
    ahead_down(u, o.ja, beg);
    double acc = 0.0;
    for (int m = beg + 1; m < end; ++m) acc += u[m] * y[o.ja[m] - 1];
    const double yi = (y[i] - acc) * magnitude(w[i]);
    y[i] = yi;
    if constexpr (WITH_Q) s += yi * q[i];
  }
  return s;
}

// Row i's part of A v from the entries of the rows above it (ascending rows,
// as the scatter loops add them), and its own row's part.
inline double lower_part(int i, const Rows& o, const double* __restrict a, const double* __restrict v) {
  __builtin_prefetch(o.lpos + std::min(o.lstart[i] + 2 * AHEAD, o.lower_last));
  __builtin_prefetch(o.lrow + std::min(o.lstart[i] + 2 * AHEAD, o.lower_last));
  double s = 0.0;
  for (int q = o.lstart[i]; q < o.lstart[i + 1]; ++q) s += a[o.lpos[q]] * v[o.lrow[q]];
  return s;
}
inline double upper_part(int i, const Rows& o, const double* __restrict a, const double* __restrict v) {
  const int beg = o.topol[i] - 1, end = o.topol[i + 1] - 1;
  ahead_up(a, o.ja, beg, o.last);
  double s = a[beg] * v[i];
  for (int k = beg + 1; k < end; ++k) s += a[k] * v[o.ja[k] - 1];
  return s;
}

void check(int N, int NTERM, std::span<const int> JA, std::span<const int> TOPOL, std::span<const double> COEF1,
           std::span<double> COEF2, std::span<double> LFACT, const LowerRows& lower, const PartsOrder& o) {
  const std::size_t n = static_cast<std::size_t>(N > 0 ? N : 0);
  const std::size_t nterm = static_cast<std::size_t>(NTERM > 0 ? NTERM : 0);
  require(N >= 1, "no equations");
  require(TOPOL.size() >= n + 1 && JA.size() >= nterm && COEF1.size() >= nterm && COEF2.size() >= nterm &&
              TOPOL[0] == 1 && TOPOL[n] == NTERM + 1,
          "pattern or matrix shorter than N+1 row starts and NTERM entries");
  require(!lower.empty() && lower.start.size() >= n + 1 && lower.pos.size() >= static_cast<std::size_t>(lower.start[n]) &&
              lower.row.size() >= static_cast<std::size_t>(lower.start[n]),
          "no lower rows");
  require(LFACT.size() >= static_cast<std::size_t>(lower.start[n]), "LFACT shorter than the entries below the diagonal");
  require(o.tasks() >= 1 && o.tasks() <= PARTS_MAX_TASKS && o.task[0] == 0 &&
              o.task[static_cast<std::size_t>(o.tasks())] == N &&
              o.forder.size() == static_cast<std::size_t>(o.tasks()) &&
              o.border.size() == static_cast<std::size_t>(o.tasks()) &&
              o.fstart.size() == static_cast<std::size_t>(o.tasks()) + 1 &&
              o.bstart.size() == static_cast<std::size_t>(o.tasks()) + 1,
          "the tasks do not fit the system");
}

// The factor on the team (incldp on one thread when a pivot fails).
void factor(Team& team, Shared& sh, const Rows& v, Channels& io, int unit, std::span<const int> JA,
            std::span<const int> TOPOL, std::span<const double> COEF1, std::span<double> COEF2, double* l, int N,
            int NTERM) {
  team.sweep<false>(sh.tasks_f, [&](int t) {
    if (!factor_task(v, t, COEF1.data(), COEF2.data(), l)) sh.failed.store(true, std::memory_order_relaxed);
    return 0.0;
  });
  if (sh.failed.load(std::memory_order_relaxed)) {
    // A pivot failed: incldp itself, with its reports and its replacement of
    // the pivot (the same numbers where nothing failed).
    if (team.tid() == 0) incldp(io, unit, JA, TOPOL, COEF1, COEF2, N, NTERM);
    team.barrier();
    const double* u = COEF2.data();
    team.rows(N, [&](int i) {
      for (int q = v.lstart[i]; q < v.lstart[i + 1]; ++q) l[q] = u[v.lpos[q]];
    });
  }
}

}  // namespace

void incldp_parts(Channels& io, int unit, std::span<const int> JA, std::span<const int> TOPOL,
                  std::span<const double> COEF1, std::span<double> COEF2, std::span<double> LFACT, int N, int NTERM,
                  const LowerRows& lower, const PartsOrder& o) {
  check(N, NTERM, JA, TOPOL, COEF1, COEF2, LFACT, lower, o);
  const Rows v(TOPOL, JA, lower, o, N);
  Shared sh(o.tasks());
  QUELM_OMP(parallel)
  {
    Team team(sh, o, team_member(), team_size());
    factor(team, sh, v, io, unit, JA, TOPOL, COEF1, COEF2, LFACT.data(), N, NTERM);
  }
}

SymslvEnd symslv_parts(Channels& io, int unit, int N, int NTERM, int NUMDIR, int& ITLIN, int ITMXCG, double TOLCG,
                       double RMIN, std::span<const int> NODDIR, std::span<const int> JA, std::span<const int> TOPOL,
                       std::span<double> PDIFF, std::span<const double> TNOTI, std::span<const double> COEF1,
                       std::span<double> COEF2, std::span<double> LFACT, std::span<double> SCR, const LowerRows& lower,
                       const PartsOrder& o) {
  static const Format F_SOLVER("(1X,I4,2(1PE15.6),'  <<SYMMETRIC SOLVER>>')");

  check(N, NTERM, JA, TOPOL, COEF1, COEF2, LFACT, lower, o);
  const std::size_t n = static_cast<std::size_t>(N);
  require(PDIFF.size() >= n && TNOTI.size() >= n, "solution or right-hand side shorter than N");
  require(SCR.size() >= 5 * n, "scratch shorter than 5*N");
  require(NUMDIR >= 0 && NODDIR.size() >= static_cast<std::size_t>(NUMDIR), "NODDIR shorter than NUMDIR");
  for (int k = 0; k < NUMDIR; ++k) {
    const int row = NODDIR[static_cast<std::size_t>(k)];
    if (row < 1 || row > N)
      fatal_error("symmetric solver: prescribed row NODDIR(" + std::to_string(k + 1) + ") = " + std::to_string(row) +
                  " outside 1.." + std::to_string(N));
  }

  const Rows v(TOPOL, JA, lower, o, N);
  const double* a = COEF1.data();
  const double* u = COEF2.data();
  const double* l = LFACT.data();
  double* b = const_cast<double*>(TNOTI.data());  // only read: the sweeps without update leave it alone
  double* x = PDIFF.data();
  double* z = SCR.data();
  double* w = SCR.data() + n;
  double* q = SCR.data() + 2 * n;
  double* r = SCR.data() + 3 * n;
  double* p = SCR.data() + 4 * n;

  Shared sh(o.tasks());
  double res = 0.0, real = 0.0;
  SymslvEnd how = SymslvEnd::converged;
  int itlin = 1;
  QUELM_OMP(parallel)
  {
    Team team(sh, o, team_member(), team_size());
    factor(team, sh, v, io, unit, JA, TOPOL, COEF1, COEF2, LFACT.data(), N, NTERM);
    // Block 2: reciprocal diagonal of the factor, negative on the prescribed rows.
    team.rows(N, [&](int i) { w[i] = 1.0 / u[v.topol[i] - 1]; });
    if (team.tid() == 0)
      for (int k = 0; k < NUMDIR; ++k) {
        double& wk = w[NODDIR[static_cast<std::size_t>(k)] - 1];
        wk = -std::abs(wk);
      }
    team.barrier();

    // x0 = M^-1 b, with the norm of b over the counted rows.
    const double beta2 = team.sweep<false>(
        sh.tasks_f, [&](int t) { return forward_task<false>(v, t, x, b, nullptr, nullptr, nullptr, w, 0.0, l); });
    team.sweep<true>(sh.tasks_b, [&](int t) { return backward_task<false>(v, t, x, nullptr, w, u); });
    const auto residual = [&](double* out) {  // out = b - A x
      team.rows(N, [&](int i) { out[i] = (b[i] - lower_part(i, v, a, x)) - upper_part(i, v, a, x); });
    };
    residual(r);
    team.sweep<false>(sh.tasks_f,
                      [&](int t) { return forward_task<false>(v, t, p, r, nullptr, nullptr, nullptr, w, 0.0, l); });
    team.sweep<true>(sh.tasks_b, [&](int t) { return backward_task<false>(v, t, p, nullptr, w, u); });
    double rp = team.sum(N, sh.blocks_b, [&](int i) { return r[i] * p[i]; });

    const auto scaled = [&](double rho2) { return beta2 > 0.0 ? std::sqrt(rho2 / beta2) : std::sqrt(rho2 / N); };
    int it = 1;
    SymslvEnd end;
    double rs;
    for (;;) {
      const double pq = team.sum(N, sh.blocks_a, [&](int i) {
        const double qi = lower_part(i, v, a, p) + upper_part(i, v, a, p);
        q[i] = qi;
        return p[i] * qi;
      });
      if (pq == 0.0) {
        // No search direction left: the iterate is returned as it is.
        rs = scaled(team.sum(N, sh.blocks_b, [&](int i) { return counted(w[i]) ? r[i] * r[i] : 0.0; }));
        end = SymslvEnd::exact;
        break;
      }
      const double alpha = rp / pq;
      rs = scaled(
          team.sweep<false>(sh.tasks_f, [&](int t) { return forward_task<true>(v, t, z, r, x, p, q, w, alpha, l); }));
      if (cg_loop_ends(rs, TOLCG, it, ITMXCG, end)) break;
      const double beta = -team.sweep<true>(sh.tasks_b, [&](int t) { return backward_task<true>(v, t, z, q, w, u); }) / pq;
      rp = team.sum(N, sh.blocks_b, [&](int i) {
        const double pi = z[i] + beta * p[i];
        p[i] = pi;
        return r[i] * pi;
      });
      ++it;
    }

    // True residual of the returned x, in block 1, prescribed rows zeroed.
    residual(z);
    const double rho2t = team.sum(N, sh.blocks_a, [&](int i) {
      if (!counted(w[i])) z[i] = 0.0;
      return z[i] * z[i];
    });
    if (team.tid() == 0) {
      res = rs;
      how = end;
      itlin = it;
      real = beta2 > RMIN ? std::sqrt(rho2t / beta2) : std::sqrt(rho2t / N);
    }
  }
  ITLIN = itlin;
  if (how == SymslvEnd::not_a_number) ITLIN = std::max(ITLIN, ITMXCG);
  io.put(unit, F_SOLVER, ITLIN, res, real);
  return how;
}

}  // namespace quelm
