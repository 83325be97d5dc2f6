// Sequential impulses with soft contacts, over the solver's plain arrays (solver.hpp).
#include "engine/physics/solver.hpp"

#include <algorithm>
#include <cmath>

namespace plat::phys {

namespace {

// The solver's inner loops call these for every point of every pass; the compiler left them
// out of line, costing more in calls than they do in sums.
#if defined(__GNUC__)
#define SOLVER_INLINE [[gnu::always_inline]] inline
#else
#define SOLVER_INLINE inline
#endif

// Effective mass of the two bodies at anchors ra, rb along `dir` (kg).
float effective_mass(const SolverBody& A, const SolverBody& B, const Vec3& ra, const Vec3& rb, const Vec3& dir) {
  const Vec3 ca = cross(ra, dir), cb = cross(rb, dir);
  const float k = A.inverse_mass + B.inverse_mass + dot(ca, A.inverse_inertia * ca) + dot(cb, B.inverse_inertia * cb);
  return k > 0 ? 1.0f / k : 0.0f;
}

SOLVER_INLINE void apply_impulse(SolverBody& A, SolverBody& B, const Vec3& ra, const Vec3& rb, const Vec3& P) {
  A.velocity -= P * A.inverse_mass;
  A.angular_velocity -= A.inverse_inertia * cross(ra, P);
  B.velocity += P * B.inverse_mass;
  B.angular_velocity += B.inverse_inertia * cross(rb, P);
}

SOLVER_INLINE void apply_angular_impulse(SolverBody& A, SolverBody& B, const Vec3& L) {
  A.angular_velocity -= A.inverse_inertia * L;
  B.angular_velocity += B.inverse_inertia * L;
}

// Velocity of B relative to A at the anchors (m/s).
SOLVER_INLINE Vec3 relative_velocity(const SolverBody& A, const SolverBody& B, const Vec3& ra, const Vec3& rb) {
  return B.velocity + cross(B.angular_velocity, rb) - A.velocity - cross(A.angular_velocity, ra);
}

// Most contacts are of a body against the static world (solver body 0), and for those the sums
// on the world's side come out the same every time: the world's anchors are zero vectors, its
// velocity stays +0 (it gains P * 0, which is ±0, and +0 + -0 is +0) and its spin is never -0,
// so what a world-side term adds or reads is +0 or nothing at all. These forms leave those sums
// out and give the same bits, as long as the impulses are finite (a body that has gone
// non-finite is stopped at the next step's load anyway). The world's spin itself still changes:
// its inverse inertia is the identity, so twist impulses turn it within the step, and that turn
// is part of what later twist rows see. (Vec3{} - x is not -x: for x = +0 it gives +0.)
template <bool OnWorld>
SOLVER_INLINE Vec3 relative_velocity_of(const SolverBody& A, const SolverBody& B, const Vec3& ra, const Vec3& rb) {
  if constexpr (OnWorld)
    return Vec3{} - A.velocity - cross(A.angular_velocity, ra);
  else
    return relative_velocity(A, B, ra, rb);
}

template <bool OnWorld>
SOLVER_INLINE void apply_impulse_of(SolverBody& A, SolverBody& B, const Vec3& ra, const Vec3& rb, const Vec3& P) {
  if constexpr (OnWorld) {
    A.velocity -= P * A.inverse_mass;
    A.angular_velocity -= A.inverse_inertia * cross(ra, P);
  } else {
    apply_impulse(A, B, ra, rb, P);
  }
}

// Where a point's anchor on B is now, from B's turn so far in the step (m).
template <bool OnWorld>
SOLVER_INLINE Vec3 turned_anchor_b(const SolverBody& B, const Vec3& rb) {
  if constexpr (OnWorld)
    return Vec3{};  // the identity times a zero vector
  else
    return B.rotation_change_matrix * rb;
}

void integrate_velocities(std::span<SolverBody> bodies, float h) {
  for (std::size_t i = 1; i < bodies.size(); ++i) {
    SolverBody& b = bodies[i];
    if (!b.dynamic) continue;
    b.velocity = (b.velocity + b.force * (h * b.inverse_mass)) * (1.0f / (1.0f + h * std::max(b.linear_damping, 0.0f)));
    b.angular_velocity = (b.angular_velocity + b.inverse_inertia * b.torque * h) *
                         (1.0f / (1.0f + h * std::max(b.angular_damping, 0.0f)));
    const float wl = b.angular_velocity.length();
    const float wmax = std::max(b.max_angular_speed, 0.0f);
    if (wl > wmax && wl > 0) b.angular_velocity = b.angular_velocity * (wmax / wl);
  }
}

void integrate_positions(std::span<SolverBody> bodies, float h) {
  for (std::size_t i = 1; i < bodies.size(); ++i) {
    SolverBody& b = bodies[i];
    if (!b.dynamic) continue;
    b.position_change += b.velocity * h;
    const Quat wq{b.angular_velocity.x, b.angular_velocity.y, b.angular_velocity.z, 0};
    const Quat& q = b.rotation_change;
    const Quat d = wq * q;
    b.rotation_change =
        Quat{q.x + 0.5f * h * d.x, q.y + 0.5f * h * d.y, q.z + 0.5f * h * d.z, q.w + 0.5f * h * d.w}.normalized();
    b.rotation_change_matrix = Mat3::from_quat(b.rotation_change);
  }
}

template <bool OnWorld>
void warm_start_one(SolverBody& A, SolverBody& B, const ContactConstraint& con) {
  for (int j = 0; j < con.point_count; ++j) {
    const SolverPoint& p = con.points[j];
    apply_impulse_of<OnWorld>(A, B, p.anchor_a, p.anchor_b, con.normal * p.normal_impulse);
  }
  apply_impulse_of<OnWorld>(A, B, con.centre_anchor_a, con.centre_anchor_b,
                            con.tangent1 * con.tangent1_impulse + con.tangent2 * con.tangent2_impulse);
  apply_angular_impulse(A, B, con.normal * con.twist_impulse);
}

void warm_start(std::span<SolverBody> bodies, std::span<const ContactConstraint> constraints) {
  for (const auto& con : constraints) {
    SolverBody& A = bodies[con.body_a];
    SolverBody& B = bodies[con.body_b];
    if (con.body_b == 0)
      warm_start_one<true>(A, B, con);
    else
      warm_start_one<false>(A, B, con);
  }
}

// Bias, mass scale and impulse scale of one normal row at separation s (m).
struct Row {
  float bias = 0, mass_scale = 1, impulse_scale = 0;
};
SOLVER_INLINE Row normal_row(float s, bool use_bias, const Softness& sf, const SolverSettings& set) {
  Row r;
  if (s > 0) {
    r.bias = s * set.inv_h;  // not yet touching: allow closing the gap, no more
  } else if (use_bias) {
    r.bias = std::max(sf.bias_rate * s, -set.max_push_out_speed);
    r.mass_scale = sf.mass_scale;
    r.impulse_scale = sf.impulse_scale;
  }
  return r;
}

template <bool OnWorld>
void solve_one(SolverBody& A, SolverBody& B, ContactConstraint& con, const SolverSettings& set, bool use_bias,
               bool backward) {
  const Softness& sf = con.static_pair ? set.static_soft : set.soft;
  // Current separations, from how far the bodies have moved in this step.
  float sep[4];
  const Vec3 dpd = B.position_change - A.position_change;
  for (int j = 0; j < con.point_count; ++j) {
    const SolverPoint& p = con.points[j];
    sep[j] = dot(dpd + (turned_anchor_b<OnWorld>(B, p.anchor_b) - A.rotation_change_matrix * p.anchor_a), con.normal) +
             p.base_separation;
  }
  if (con.point_count > 1) {
    // The patch as a whole first: the impulse that its centre needs, shared evenly among its
    // points. Point by point alone, the first point solved takes most of an impact and tips
    // the body; the pass below then only corrects the share.
    float s_mean = 0, sum = 0;
    for (int j = 0; j < con.point_count; ++j) {
      s_mean += sep[j];
      sum += con.points[j].normal_impulse;
    }
    s_mean /= static_cast<float>(con.point_count);
    const Row row = normal_row(s_mean, use_bias, sf, set);
    const Vec3 dv = relative_velocity_of<OnWorld>(A, B, con.centre_anchor_a, con.centre_anchor_b);
    const float total = -con.centre_normal_mass * row.mass_scale * (dot(dv, con.normal) + row.bias) -
                        row.impulse_scale * sum;
    const float each = total / static_cast<float>(con.point_count);
    for (int j = 0; j < con.point_count; ++j) {
      SolverPoint& p = con.points[j];
      const float next = std::max(p.normal_impulse + each, 0.0f);
      const float imp = next - p.normal_impulse;
      p.normal_impulse = next;
      p.max_normal_impulse = std::max(p.max_normal_impulse, imp);
      apply_impulse_of<OnWorld>(A, B, p.anchor_a, p.anchor_b, con.normal * imp);
    }
  }
  for (int jj = 0; jj < con.point_count; ++jj) {
    const int j = backward ? con.point_count - 1 - jj : jj;
    SolverPoint& p = con.points[j];
    const Row row = normal_row(sep[j], use_bias, sf, set);
    const float vn = dot(relative_velocity_of<OnWorld>(A, B, p.anchor_a, p.anchor_b), con.normal);
    float imp = -p.normal_mass * row.mass_scale * (vn + row.bias) - row.impulse_scale * p.normal_impulse;
    const float next = std::max(p.normal_impulse + imp, 0.0f);
    imp = next - p.normal_impulse;
    p.normal_impulse = next;
    p.max_normal_impulse = std::max(p.max_normal_impulse, imp);
    apply_impulse_of<OnWorld>(A, B, p.anchor_a, p.anchor_b, con.normal * imp);
  }
  float total = 0;
  for (int j = 0; j < con.point_count; ++j) total += con.points[j].normal_impulse;
  const float limit = con.friction * total;
  {
    const Vec3 dv = relative_velocity_of<OnWorld>(A, B, con.centre_anchor_a, con.centre_anchor_b);
    float i1 = con.tangent1_impulse - con.tangent1_mass * dot(dv, con.tangent1);
    float i2 = con.tangent2_impulse - con.tangent2_mass * dot(dv, con.tangent2);
    const float mag = std::sqrt(i1 * i1 + i2 * i2);
    if (mag > limit && mag > 0) {
      const float f = limit / mag;
      i1 *= f;
      i2 *= f;
    }
    const Vec3 P = con.tangent1 * (i1 - con.tangent1_impulse) + con.tangent2 * (i2 - con.tangent2_impulse);
    con.tangent1_impulse = i1;
    con.tangent2_impulse = i2;
    apply_impulse_of<OnWorld>(A, B, con.centre_anchor_a, con.centre_anchor_b, P);
  }
  if (con.twist_radius > 0) {
    const float wn = dot(B.angular_velocity - A.angular_velocity, con.normal);
    const float tl = limit * con.twist_radius;
    const float next = std::clamp(con.twist_impulse - con.twist_mass * wn, -tl, tl);
    const Vec3 L = con.normal * (next - con.twist_impulse);
    con.twist_impulse = next;
    apply_angular_impulse(A, B, L);
  }
}

// One pass over every constraint. Passes alternate direction, over the constraints and over their
// points, so that no contact is always solved first: an impact on several points then spreads
// evenly instead of tipping.
void solve_pass(std::span<SolverBody> bodies, std::span<ContactConstraint> constraints, const SolverSettings& set,
                bool use_bias, bool backward) {
  const std::size_t nc = constraints.size();
  for (std::size_t ci = 0; ci < nc; ++ci) {
    auto& con = constraints[backward ? nc - 1 - ci : ci];
    SolverBody& A = bodies[con.body_a];
    SolverBody& B = bodies[con.body_b];
    if (con.body_b == 0)
      solve_one<true>(A, B, con, set, use_bias, backward);
    else
      solve_one<false>(A, B, con, set, use_bias, backward);
  }
}

// Impacts faster than the threshold bounce back by the constraint's restitution.
void apply_restitution(std::span<SolverBody> bodies, std::span<ContactConstraint> constraints, float threshold) {
  for (auto& con : constraints) {
    if (con.restitution <= 0) continue;
    SolverBody& A = bodies[con.body_a];
    SolverBody& B = bodies[con.body_b];
    for (int j = 0; j < con.point_count; ++j) {
      SolverPoint& p = con.points[j];
      if (p.approach_speed > -threshold || p.max_normal_impulse <= 0) continue;
      const float vn = dot(relative_velocity(A, B, p.anchor_a, p.anchor_b), con.normal);
      float imp = -p.normal_mass * (vn + con.restitution * p.approach_speed);
      const float next = std::max(p.normal_impulse + imp, 0.0f);
      imp = next - p.normal_impulse;
      p.normal_impulse = next;
      p.max_normal_impulse = std::max(p.max_normal_impulse, imp);
      apply_impulse(A, B, p.anchor_a, p.anchor_b, con.normal * imp);
    }
  }
}

}  // namespace

Softness make_softness(float hertz, float zeta, float h) {
  if (hertz <= 0) return {};
  const float omega = 2.0f * kPi * hertz;
  const float a1 = 2.0f * zeta + h * omega;
  const float a2 = h * omega * a1;
  const float a3 = 1.0f / (1.0f + a2);
  return {omega / a1, a2 * a3, a3};
}

std::size_t prepare_contacts(std::span<const SolverBody> bodies, std::span<ContactConstraint> constraints,
                             std::span<const WarmStart> previous) {
  std::size_t points = 0;
  for (auto& con : constraints) {
    const SolverBody& A = bodies[con.body_a];
    const SolverBody& B = bodies[con.body_b];
    con.static_pair = A.inverse_mass == 0 || B.inverse_mass == 0;
    con.tangent1 = std::fabs(con.normal.x) < 0.57f ? cross(con.normal, Vec3{1, 0, 0}).normalized()
                                                   : cross(con.normal, Vec3{0, 1, 0}).normalized();
    con.tangent2 = cross(con.normal, con.tangent1);
    const WarmStart* old = nullptr;
    {
      auto it = std::lower_bound(previous.begin(), previous.end(), con.key,
                                 [](const WarmStart& o, const ContactKey& k) { return o.key < k; });
      if (it != previous.end() && it->key == con.key) old = &*it;
    }
    for (int j = 0; j < con.point_count; ++j) {
      SolverPoint& p = con.points[j];
      p.anchor_a = p.position - A.center_of_mass;
      p.anchor_b = p.position - B.center_of_mass;
      if (con.body_b == 0) p.anchor_b = {};  // the world has no centre
      if (con.body_a == 0) p.anchor_a = {};
      p.base_separation = p.separation - dot(p.anchor_b - p.anchor_a, con.normal);
      p.normal_mass = effective_mass(A, B, p.anchor_a, p.anchor_b, con.normal);
      const Vec3 dv = relative_velocity(A, B, p.anchor_a, p.anchor_b);
      p.approach_speed = dot(dv, con.normal);
      if (j == 0) con.relative_velocity = dv;
      p.normal_impulse = p.max_normal_impulse = 0;
      if (old) {
        // The nearest of last step's points within 5 cm carries its impulse over.
        int best = -1;
        float best_d = 0.05f * 0.05f;
        for (int k = 0; k < old->point_count; ++k) {
          const float d = (old->positions[k] - p.position).length_sq();
          if (d < best_d) best_d = d, best = k;
        }
        if (best >= 0) p.normal_impulse = old->normal_impulses[best];
      }
    }
    Vec3 centre{};
    for (int j = 0; j < con.point_count; ++j) centre += con.points[j].position;
    centre = centre / static_cast<float>(std::max(con.point_count, 1));
    float spread = 0;
    for (int j = 0; j < con.point_count; ++j) spread += (con.points[j].position - centre).length();
    con.twist_radius = con.point_count > 1 ? spread / static_cast<float>(con.point_count) : 0.0f;
    con.centre_anchor_a = con.body_a == 0 ? Vec3{} : centre - A.center_of_mass;
    con.centre_anchor_b = con.body_b == 0 ? Vec3{} : centre - B.center_of_mass;
    con.tangent1_mass = effective_mass(A, B, con.centre_anchor_a, con.centre_anchor_b, con.tangent1);
    con.tangent2_mass = effective_mass(A, B, con.centre_anchor_a, con.centre_anchor_b, con.tangent2);
    con.centre_normal_mass = effective_mass(A, B, con.centre_anchor_a, con.centre_anchor_b, con.normal);
    const float kt = dot(con.normal, A.inverse_inertia * con.normal) + dot(con.normal, B.inverse_inertia * con.normal);
    con.twist_mass = kt > 0 ? 1.0f / kt : 0.0f;
    con.tangent1_impulse = con.tangent2_impulse = con.twist_impulse = 0;
    if (old) {
      // Friction directions are rebuilt each step: carry the friction impulse over as a vector.
      con.tangent1_impulse = dot(old->friction_impulse, con.tangent1);
      con.tangent2_impulse = dot(old->friction_impulse, con.tangent2);
      con.twist_impulse = old->twist_impulse;
    }
    points += static_cast<std::size_t>(con.point_count);
  }
  return points;
}

void solve_contacts(std::span<SolverBody> bodies, std::span<ContactConstraint> constraints,
                    const SolverSettings& settings) {
  int pass = 0;
  for (int sub = 0; sub < settings.substeps; ++sub) {
    integrate_velocities(bodies, settings.h);
    warm_start(bodies, constraints);
    for (int it = 0; it < std::max(1, settings.velocity_iterations); ++it)
      solve_pass(bodies, constraints, settings, true, (pass++ & 1) != 0);
    integrate_positions(bodies, settings.h);
    for (int it = 0; it < std::max(0, settings.relax_iterations); ++it)
      solve_pass(bodies, constraints, settings, false, (pass++ & 1) != 0);
  }
  apply_restitution(bodies, constraints, settings.restitution_threshold);
}

void keep_impulses(std::span<const ContactConstraint> constraints, std::vector<WarmStart>& out) {
  out.clear();
  for (const auto& con : constraints) {
    WarmStart o;
    o.key = con.key;
    o.point_count = con.point_count;
    o.friction_impulse = con.tangent1 * con.tangent1_impulse + con.tangent2 * con.tangent2_impulse;
    o.twist_impulse = con.twist_impulse;
    for (int j = 0; j < con.point_count; ++j) {
      o.positions[j] = con.points[j].position;
      o.normal_impulses[j] = con.points[j].normal_impulse;
    }
    out.push_back(o);
  }
  std::sort(out.begin(), out.end(), [](const WarmStart& x, const WarmStart& y) { return x.key < y.key; });
}

}  // namespace plat::phys
