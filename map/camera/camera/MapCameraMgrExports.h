#pragma once

// Exports the camera manager, the touch manager and the gestures (MapCameraMgr, TouchManager, ITouch,
// GestureManager, Gesture, OneFingerTapGesture, LongTapGesture, GestureType, GestureState); once per process.
void ExportMapCamera();
