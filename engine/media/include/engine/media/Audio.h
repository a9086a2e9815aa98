#pragma once
// The engine's audio: AudioSystem (device, clips, channels), AudioClip, AudioPlayer.
#include "engine/media/AudioClip.h"
#include "engine/media/AudioPlayer.h"
#include "engine/media/AudioSystem.h"
