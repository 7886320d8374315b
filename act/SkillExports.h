#pragma once
// The skill side of the act system for scene descriptions, trees and scripts:
// the skill tree tasks, the model configuration, formations and baked animation.

// The tree tasks and variable kinds, the formation asset and the components.
void RegisterSkillTypes();
