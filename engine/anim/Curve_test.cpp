/*
 * Checks curve evaluation, default tangents, key editing and the JSON codec against values worked
 * out by hand. Much of it uses points on a straight line, where the right tangents must reproduce
 * the line exactly, so a wrong slope or a missing time scale shows up at once. The editing tests
 * compare indices and lengths after each step, and later expectations build on the keys left by
 * earlier ones.
 */
#include "engine/anim/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/CurveCodec.h"

namespace engine {
namespace {

TEST(CurveTest, HermiteSegmentsAgainstHandValues) {
  // At 0.25 the ease gives 3/16 − 2/64 = 0.15625, and 0.75 mirrors it.
  Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
  struct Case {
    float t, expected;
  } cases[] = {
      {0.5f, 0.5f},     // zero tangents: 3s² − 2s³
      {0.25f, 0.15625f},
      {0.75f, 0.84375f},
      {-1.0f, 0.0f},    // held before the first key
      {1.7f, 1.0f},     // and after the last
      {0.0f, 0.0f},
      {1.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ease.Evaluate(c.t), c.expected) << c.t;

  // Tangents 1 on a segment from (0, 0) to (2, 2) is the line itself.
  Curve slope({{0, 0, 1, 1}, {2, 2, 1, 1}});
  // This segment is 2 long, so it fails if tangents aren't scaled by the segment's length.
  EXPECT_FLOAT_EQ(slope.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(slope.Evaluate(1.5f), 1.5f);
  // Out tangent 2 from (0, 0), in tangent 0 into (1, 0): h10(0.5) · 1 · 2 = 0.25.
  EXPECT_FLOAT_EQ(Curve({{0, 0, 0, 2}, {1, 0, 0, 0}}).Evaluate(0.5f), 0.25f);
  // Evaluation picks the right segment of three.
  Curve three({{0, 0, 0, 0}, {1, 10, 0, 0}, {3, -10, 0, 0}});
  // Time 2 is the middle of the segment from 10 to −10 with flat tangents, so the value is their
  // mean, 0.
  EXPECT_FLOAT_EQ(three.Evaluate(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(three.Evaluate(1.0f), 10.0f);

  EXPECT_EQ(Curve().Evaluate(3.0f), 0.0f);
  EXPECT_EQ(Curve({{2, 7, 0, 0}}).Evaluate(-5.0f), 7.0f);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Curve({{0, 1, 0, inf}, {1, 5, 0, 0}}).Evaluate(0.9f), 1.0f);  // stepped
}

TEST(CurveTest, DefaultTangentsFollowTheNeighbours) {
  Curve line = Curve::FromPoints({{0, 0}, {1, 2}, {3, 6}});
  for (float t : {0.25f, 0.5f, 1.0f, 1.7f, 2.9f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5f) << t;

  Curve c;
  EXPECT_EQ(c.AddKey(1, 5), 0);
  EXPECT_EQ(c.GetKey(0).inTangent, 0.0f);  // alone
  EXPECT_EQ(c.AddKey(3, 9), 1);
  EXPECT_FLOAT_EQ(c.GetKey(1).inTangent, 2.0f);  // one-sided at the end
  EXPECT_EQ(c.AddKey(0, 2), 0);
  EXPECT_FLOAT_EQ(c.GetKey(0).outTangent, 3.0f);  // one-sided at the start
  // Time 2 falls between the keys at 1 and 3, which are at indices 1 and 2 by now, so the new key
  // takes index 2.
  EXPECT_EQ(c.AddKey(2, 0), 2);
  EXPECT_FLOAT_EQ(c.GetKey(2).inTangent, 2.0f);  // (9 − 5) / (3 − 1)
  EXPECT_FLOAT_EQ(c.GetKey(2).outTangent, 2.0f);
  // The key at 1 got slope 0 when it was alone, and adding keys around it must not recompute that.
  EXPECT_FLOAT_EQ(c.GetKey(1).outTangent, 0.0f);  // neighbours keep theirs
}

TEST(CurveTest, KeysStayInTimeOrderAndBadKeysAreRefused) {
  Curve c({{2, 2, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}});
  ASSERT_EQ(c.Length(), 3);
  EXPECT_EQ(c.GetKey(0).time, 0.0f);
  EXPECT_EQ(c.GetKey(2).time, 2.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(c.AddKey(nan, 1), -1);
  EXPECT_EQ(c.AddKey(inf, 1), -1);
  EXPECT_EQ(c.AddKey(5, -inf), -1);
  EXPECT_EQ(c.AddKey({5, 1, nan, 0}), -1);
  EXPECT_EQ(c.AddKey(1, 9), -1);  // a key is already there
  EXPECT_EQ(c.Length(), 3);

  // Moving re-sorts; a refused move changes nothing.
  EXPECT_EQ(c.MoveKey(0, {5, 50, 0, 0}), 2);
  EXPECT_EQ(c.GetKey(2), (Keyframe{5, 50, 0, 0}));
  // Time 1 is taken, so the key stays where it was and its own index comes back.
  EXPECT_EQ(c.MoveKey(2, {1, 0, 0, 0}), 2);
  EXPECT_EQ(c.GetKey(2).time, 5.0f);
  EXPECT_EQ(c.MoveKey(7, {1, 0, 0, 0}), -1);
  c.RemoveKey(0);
  c.RemoveKey(9);
  EXPECT_EQ(c.Length(), 2);
  EXPECT_EQ(c.GetKey(0).time, 2.0f);
  EXPECT_EQ(c.GetKey(-1), Keyframe{});

  Curve copy = c;
  copy.AddKey(9, 9);
  EXPECT_EQ(c.Length(), 2);  // a value type
  c.SetKeys({{0, 1, 0, 0}, {0, 2, 0, 0}, {nan, 0, 0, 0}});
  // The second key at time 0 and the NaN key are both dropped.
  EXPECT_EQ(c.Length(), 1);
}

TEST(CurveTest, FieldCodecReadsAndWritesKeys) {
  using prefab::Json;
  prefab::ReferenceMap refs;
  Curve c;
  prefab::FieldCodec<Curve>::Read(Json::parse(R"({"keys": [[0, 0, 0, 0], [1, 1, 0.5, -0.5]]})"), c, refs);
  ASSERT_EQ(c.Length(), 2);
  EXPECT_EQ(c.GetKey(1), (Keyframe{1, 1, 0.5f, -0.5f}));
  EXPECT_EQ(prefab::FieldCodec<Curve>::Write(c, refs), Json::parse(R"({"keys": [[0, 0, 0, 0], [1, 1, 0.5, -0.5]]})"));

  // Two-number keys take the default tangents over the whole list.
  prefab::FieldCodec<Curve>::Read(Json::parse(R"({"keys": [[2, 4], [0, 0], [1, 2]]})"), c, refs);
  EXPECT_NEAR(c.Evaluate(0.5f), 1.0f, 1e-5f);
  EXPECT_NEAR(c.Evaluate(1.5f), 3.0f, 1e-5f);

  // Wrong shapes, a key of one number, a duplicate time, a string, a number too large for a float,
  // and an unknown member.
  for (const char* bad : {R"([])", R"({"keys": 3})", R"({"keys": [[1]]})", R"({"keys": [[0, 1], [0, 2]]})",
                          R"({"keys": [[0, "a"]]})", R"({"keys": [[0, 1e300]]})", R"({"keys": [], "x": 1})"}) {
    Curve before = c;
    EXPECT_THROW(prefab::FieldCodec<Curve>::Read(Json::parse(bad), c, refs), Error) << bad;
    // A failed read must not leave a half-read curve behind.
    EXPECT_EQ(c, before) << bad;
  }
}

}  // namespace
}  // namespace engine
