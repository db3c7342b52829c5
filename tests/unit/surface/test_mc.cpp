#include <gtest/gtest.h>

#include <cmath>

#include "surface/routing.hpp"

namespace quelm {
namespace {

struct Reach {
  const char* name;
  double tan_theta, dx, ks, w, e1, e2, dt;
  double inflow, q_lat;  // steady inflow and lateral input per length
};

const Reach reaches[] = {
    {"small Courant number", 0.01, 100.0, 30.0, 10.0, 0.0, 0.0, 5.0, 0.8, 1.0e-4},
    {"Courant number above 1", 0.01, 50.0, 30.0, 10.0, 0.0, 0.0, 400.0, 2.0, 0.0},
    {"steep hillslope", 1.0, 141.42, 10.0, 2.0, 0.0, 0.0, 60.0, 0.05, 1.0e-5},
    {"hydraulic-geometry exponents", 0.005, 200.0, 40.0, 25.0, 0.3, 0.2, 120.0, 5.0, 2.0e-3},
    {"mean discharge at its floor", 0.02, 100.0, 30.0, 10.0, 0.0, 0.0, 30.0, 0.0, 0.0},
};

// The three routing weights sum to one, and a steady state (inflow I,
// outflow I + q dx) is reproduced exactly, whatever the weighting.
TEST(MuskingumCunge, WeightsSumToOneAndSteadyStateIsAFixedPoint) {
  for (const Reach& r : reaches) {
    SCOPED_TRACE(r.name);
    const double out = r.inflow + r.q_lat * r.dx;
    const McCoef m = mc_coef(r.tan_theta, r.dx, r.ks, r.w, r.e1, r.e2, r.dt, r.inflow, r.inflow, out);
    EXPECT_NEAR(m.c0 + m.c1 + m.c2, 1.0, 1.0e-14);
    double cr, ckdx_d, x, c1, ck_dx, q_new;
    mc(r.tan_theta, r.dx, r.ks, r.w, r.e1, r.e2, r.dt, cr, ckdx_d, x, c1, ck_dx, r.inflow, r.inflow, out, r.q_lat,
       q_new);
    EXPECT_NEAR(q_new, out, 1.0e-13 * std::max(1.0, out));
    EXPECT_DOUBLE_EQ(cr, m.ck * r.dt / r.dx);
    EXPECT_DOUBLE_EQ(ckdx_d, m.ck * r.dx / m.D);
    EXPECT_DOUBLE_EQ(x, m.X);
    EXPECT_DOUBLE_EQ(c1, m.c1);
    EXPECT_DOUBLE_EQ(ck_dx, m.ck / r.dx);
  }
}

// A dry reach: the mean discharge is held at 1.0E-05 and nothing flows out.
TEST(MuskingumCunge, DryReachUsesTheDischargeFloor) {
  double cr, ckdx_d, x, c1, ck_dx, q_new = -1.0;
  mc(0.01, 100.0, 30.0, 10.0, 0.0, 0.0, 60.0, cr, ckdx_d, x, c1, ck_dx, 0.0, 0.0, 0.0, 0.0, q_new);
  EXPECT_EQ(q_new, 0.0);
  const McCoef dry = mc_coef(0.01, 100.0, 30.0, 10.0, 0.0, 0.0, 60.0, 0.0, 0.0, 0.0);
  const McCoef floor = mc_coef(0.01, 100.0, 30.0, 10.0, 0.0, 0.0, 60.0, 1.0e-5, 1.0e-5, 1.0e-5);
  const McCoef trickle = mc_coef(0.01, 100.0, 30.0, 10.0, 0.0, 0.0, 60.0, 3.0e-6, 0.0, 0.0);
  EXPECT_EQ(dry.Qbar, 1.0e-5);
  EXPECT_DOUBLE_EQ(dry.ck, floor.ck);
  EXPECT_DOUBLE_EQ(trickle.ck, floor.ck);
  EXPECT_DOUBLE_EQ(ck_dx, floor.ck / 100.0);
}

// Without hydraulic-geometry exponents the celerity is the kinematic-wave
// celerity dQ/dA of a wide rectangular channel under Gauckler-Strickler,
// Q = ks W h^(5/3) sqrt(sin theta).
TEST(MuskingumCunge, CelerityIsKinematicWaveCelerityOfTheRatingCurve) {
  const struct {
    double tan_theta, ks, w, q;
  } cases[] = {{0.01, 30.0, 10.0, 0.5}, {0.3, 15.0, 2.0, 0.02}, {0.001, 50.0, 40.0, 12.0}};
  for (const auto& c : cases) {
    const double sin_theta = std::sin(std::atan(c.tan_theta));
    auto rating = [&](double h) { return c.ks * c.w * std::pow(h, 5.0 / 3.0) * std::sqrt(sin_theta); };
    const double h = std::pow(c.q / (c.ks * c.w * std::sqrt(sin_theta)), 0.6);
    const double dh = 1.0e-6 * h;
    const double dq_da = (rating(h + dh) - rating(h - dh)) / (2.0 * dh * c.w);
    const McCoef m = mc_coef(c.tan_theta, 100.0, c.ks, c.w, 0.0, 0.0, 10.0, c.q, c.q, c.q);
    EXPECT_NEAR(m.ck / dq_da, 1.0, 1.0e-8);
  }
}

// The weighting X: Cunge's physical-diffusion value 1/2 (1 - Q / (W S ck dx))
// while that diffusion exceeds 1 - Cr, and 1/2 - (1 - Cr) / (ck dx) otherwise.
TEST(MuskingumCunge, WeightingFollowsTheLargerDiffusionTerm) {
  // Large discharge, Courant number above 1: physical diffusion.
  const McCoef a = mc_coef(0.002, 500.0, 30.0, 20.0, 0.0, 0.0, 600.0, 30.0, 30.0, 30.0);
  ASSERT_GT(a.Cr, 1.0);
  EXPECT_NEAR(a.X, 0.5 * (1.0 - 30.0 / (20.0 * 0.002 * a.ck * 500.0)), 1.0e-12);
  // Small discharge, small Courant number: the numerical term 1 - Cr.
  const McCoef b = mc_coef(0.05, 100.0, 30.0, 10.0, 0.0, 0.0, 1.0, 1.0e-3, 1.0e-3, 1.0e-3);
  ASSERT_GT(1.0 - b.Cr, 1.0e-3 / (2.0 * 10.0 * 0.05));
  EXPECT_NEAR(b.X, 0.5 - (1.0 - b.Cr) / (b.ck * 100.0), 1.0e-12);
}

}  // namespace
}  // namespace quelm
