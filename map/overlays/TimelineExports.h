#pragma once
// The cut-scene types for scene descriptions, timeline assets and scripts.

namespace Timeline {

// The components and the custom track and clip types.
void RegisterTimelineOverlayTypes();

}  // namespace Timeline
