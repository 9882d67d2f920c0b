// Series of systems whose correlation dimension is published, and of noise
// that has none, for the report's validation and benchmarks. Every
// generator is deterministic and uses no library distribution, so the same
// values come out on every platform.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace corrsum::testing {

/// A 64-bit xorshift generator with a fixed seed: uniform numbers in [0, 1)
/// and standard normal numbers (Box-Muller), the same on every platform.
class PortableRandom {
 public:
  explicit PortableRandom(std::uint64_t seed = 0x2545F4914F6CDD1Dull) : state_(seed) {}
  double uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  double normal() {
    const double u = 1.0 - uniform();  // in (0, 1]
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t state_;
};

/// One fourth-order Runge-Kutta step of length h of ds/dt = f(s) for a
/// three-component state, in place; f(v, d) writes the derivative at v.
template <class Derivative>
void rungeKuttaStep(const Derivative& f, double (&s)[3], double h) {
  double k1[3], k2[3], k3[3], k4[3], t[3];
  f(s, k1);
  for (int i = 0; i < 3; ++i) t[i] = s[i] + 0.5 * h * k1[i];
  f(t, k2);
  for (int i = 0; i < 3; ++i) t[i] = s[i] + 0.5 * h * k2[i];
  f(t, k3);
  for (int i = 0; i < 3; ++i) t[i] = s[i] + h * k3[i];
  f(t, k4);
  for (int i = 0; i < 3; ++i) s[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
}

/// x of the Henon map x' = 1 - 1.4 x^2 + y, y' = 0.3 x from (0.1, 0.1) after
/// 1000 steps. Published D2 1.21 (Grassberger and Procaccia 1983).
inline std::vector<float> henonX(int count) {
  double x = 0.1, y = 0.1;
  std::vector<float> out;
  for (int i = 0; i < 1000 + count; ++i) {
    const double nx = 1.0 - 1.4 * x * x + y;
    y = 0.3 * x;
    x = nx;
    if (i >= 1000) out.push_back(static_cast<float>(x));
  }
  return out;
}

/// x of the Lorenz system (sigma 10, r 28, b 8/3) sampled every 0.055 time
/// units, integrated by fourth-order Runge-Kutta with 11 steps of 0.005 per
/// sample, after 100 time units of transient (other steps `h` and samples
/// every `stepsPerSample` steps for oversampled series). Published D2 2.05.
inline std::vector<float> lorenzX(int count, double h = 0.005, int stepsPerSample = 11) {
  double s[3] = {1.0, 1.0, 1.0};
  const auto f = [](const double* v, double* d) {
    d[0] = 10.0 * (v[1] - v[0]);
    d[1] = v[0] * (28.0 - v[2]) - v[1];
    d[2] = v[0] * v[1] - (8.0 / 3.0) * v[2];
  };
  const auto step = [&] { rungeKuttaStep(f, s, h); };
  const int transient = static_cast<int>(std::lround(100.0 / h));
  for (int i = 0; i < transient; ++i) step();
  std::vector<float> out;
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < stepsPerSample; ++i) step();
    out.push_back(static_cast<float>(s[0]));
  }
  return out;
}

/// The Mackey-Glass delay equation dx/dt = 0.2 x(t - tau) / (1 + x(t - tau)^10)
/// - 0.1 x, sampled every 3.53 time units after 5000 time units of
/// transient. Fourth-order Runge-Kutta with step 0.01 (tau a whole number of
/// steps); the delayed value at a half step is the cubic interpolation of
/// the stored history, accurate to the order of the scheme. Published D2
/// about 1.95 for tau 17 and 3.0 for tau 30.
inline std::vector<float> mackeyGlass(int count, int tau) {
  const double h = 0.01;
  const int lag = static_cast<int>(std::lround(tau / h));
  const int perSample = 353;
  std::vector<double> history(static_cast<std::size_t>(lag) + 2, 1.2);  // ring of the last lag + 2 values
  const std::size_t ring = history.size();
  std::size_t now = ring - 1;  // index of x(t)
  const auto past = [&](std::size_t back) { return history[(now + ring - back % ring) % ring]; };
  const auto g = [](double delayed, double x) {
    const double d2 = delayed * delayed, d4 = d2 * d2, d8 = d4 * d4;
    return 0.2 * delayed / (1.0 + d8 * d2) - 0.1 * x;
  };
  const auto step = [&] {
    const double x = past(0);
    const double d0 = past(static_cast<std::size_t>(lag));      // x(t - tau)
    const double d1 = past(static_cast<std::size_t>(lag) - 1);  // x(t - tau + h)
    const double dm = past(static_cast<std::size_t>(lag) + 1);  // x(t - tau - h)
    const double dp = past(static_cast<std::size_t>(lag) - 2);  // x(t - tau + 2h)
    // Cubic through the four history values at the midpoint.
    const double dHalf = (-dm + 9.0 * d0 + 9.0 * d1 - dp) / 16.0;
    const double k1 = g(d0, x);
    const double k2 = g(dHalf, x + 0.5 * h * k1);
    const double k3 = g(dHalf, x + 0.5 * h * k2);
    const double k4 = g(d1, x + h * k3);
    now = (now + 1) % ring;
    history[now] = x + h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
  };
  for (int i = 0; i < 500000; ++i) step();
  std::vector<float> out;
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < perSample; ++i) step();
    out.push_back(static_cast<float>(past(0)));
  }
  return out;
}

/// x(i) = coefficient x(i - 1) + e(i), e standard normal, after 1000 values.
inline std::vector<float> autoregressive(int count, double coefficient = 0.99) {
  PortableRandom random(0x9E3779B97F4A7C15ull);
  double x = 0.0;
  std::vector<float> out;
  for (int i = 0; i < 1000 + count; ++i) {
    x = coefficient * x + random.normal();
    if (i >= 1000) out.push_back(static_cast<float>(x));
  }
  return out;
}

/// Uniform white noise in [0, 1).
inline std::vector<float> whiteNoise(int count) {
  PortableRandom random(0xD1B54A32D192ED03ull);
  std::vector<float> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<float>(random.uniform()));
  return out;
}

/// `series` with Gaussian noise of `fraction` times its standard deviation
/// added (measurement noise).
inline std::vector<float> withNoise(std::vector<float> series, double fraction, std::uint64_t seed = 0x5DEECE66Dull) {
  double mean = 0.0, squares = 0.0;
  for (float v : series) mean += v;
  mean /= static_cast<double>(series.size());
  for (float v : series) squares += (v - mean) * (v - mean);
  const double sd = std::sqrt(squares / static_cast<double>(series.size()));
  PortableRandom random(seed);
  for (float& v : series) v = static_cast<float>(v + fraction * sd * random.normal());
  return series;
}

/// x of the Rossler system (a 0.2, b 0.2, c 5.7) sampled every 0.5 time
/// units (RK4, 50 steps of 0.01 per sample) after 500 time units. D2 about
/// 1.9 to 2.0.
inline std::vector<float> rosslerX(int count) {
  double s[3] = {1.0, 1.0, 0.0};
  const auto f = [](const double* v, double* d) {
    d[0] = -v[1] - v[2];
    d[1] = v[0] + 0.2 * v[1];
    d[2] = 0.2 + v[2] * (v[0] - 5.7);
  };
  const double h = 0.01;
  const auto step = [&] { rungeKuttaStep(f, s, h); };
  for (int i = 0; i < 50000; ++i) step();
  std::vector<float> out;
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < 50; ++i) step();
    out.push_back(static_cast<float>(s[0]));
  }
  return out;
}

/// sin(2 pi i / period).
inline std::vector<float> sine(int count, double period) {
  std::vector<float> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<float>(std::sin(6.283185307179586 * i / period)));
  return out;
}

/// The logistic map x' = a x (1 - x) at the accumulation point of period
/// doubling, a = 3.5699456718695445, from 0.5 after 1000 steps.
inline std::vector<float> logisticAccumulation(int count) {
  double x = 0.5;
  std::vector<float> out;
  for (int i = 0; i < 1000 + count; ++i) {
    x = 3.5699456718695445 * x * (1.0 - x);
    if (i >= 1000) out.push_back(static_cast<float>(x));
  }
  return out;
}

/// A Gaussian random walk: the running sum of standard normal steps.
inline std::vector<float> randomWalk(int count) {
  PortableRandom random(0x94D049BB133111EBull);
  double x = 0.0;
  std::vector<float> out;
  for (int i = 0; i < count; ++i) {
    x += random.normal();
    out.push_back(static_cast<float>(x));
  }
  return out;
}

/// GARCH(1,1) returns: s2 = 0.05 + 0.1 x^2 + 0.85 s2, x = sqrt(s2) e,
/// after 1000 values. Stochastic: no low dimension.
inline std::vector<float> garch(int count) {
  PortableRandom random(0xBF58476D1CE4E5B9ull);
  double x = 0.0, s2 = 1.0;
  std::vector<float> out;
  for (int i = 0; i < 1000 + count; ++i) {
    s2 = 0.05 + 0.1 * x * x + 0.85 * s2;
    x = std::sqrt(s2) * random.normal();
    if (i >= 1000) out.push_back(static_cast<float>(x));
  }
  return out;
}

/// Re z of the Ikeda map z' = 1 + u z exp(i (0.4 - 6 / (1 + |z|^2))),
/// u = 0.9, from z = 0.1 after 1000 steps. Published D2 about 1.7
/// (Grassberger and Procaccia 1983 give 1.7 for the Ikeda attractor at
/// these parameters).
inline std::vector<float> ikedaX(int count) {
  double x = 0.1, y = 0.1;
  std::vector<float> out;
  for (int i = 0; i < 1000 + count; ++i) {
    const double t = 0.4 - 6.0 / (1.0 + x * x + y * y);
    const double c = std::cos(t), s = std::sin(t);
    const double nx = 1.0 + 0.9 * (x * c - y * s);
    const double ny = 0.9 * (x * s + y * c);
    x = nx;
    y = ny;
    if (i >= 1000) out.push_back(static_cast<float>(x));
  }
  return out;
}

/// Gaussian noise with a power-law spectrum S(f) ~ f^(-alpha) at low
/// frequencies: white noise through the fractional integration (1 - B)^(-d),
/// d = alpha / 2, its weights h_0 = 1, h_k = h_(k-1) (k - 1 + d) / k cut
/// after `terms` (the spectrum's power law reaches down to frequencies of
/// about 1 / terms). alpha below 1 is stationary; above it the series
/// drifts like the coloured noise of Osborne and Provenzale (1989), whose
/// finite correlation dimensions are spurious.
inline std::vector<float> powerLawNoise(int count, double alpha, int terms = 2000) {
  PortableRandom random(0x2127599BF4325C37ull);
  const double d = alpha / 2.0;
  std::vector<double> h(static_cast<std::size_t>(terms));
  h[0] = 1.0;
  for (int k = 1; k < terms; ++k) h[static_cast<std::size_t>(k)] = h[static_cast<std::size_t>(k - 1)] * (k - 1 + d) / k;
  std::vector<double> e(static_cast<std::size_t>(count + terms));
  for (double& v : e) v = random.normal();
  std::vector<float> out;
  for (int i = 0; i < count; ++i) {
    double sum = 0.0;
    for (int k = 0; k < terms; ++k) sum += h[static_cast<std::size_t>(k)] * e[static_cast<std::size_t>(i + terms - k)];
    out.push_back(static_cast<float>(sum));
  }
  return out;
}

}  // namespace corrsum::testing
