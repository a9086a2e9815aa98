#pragma once
// The app flow of the game: its scenes, the start-up controller, the screens around a level and
// the seams to the services that come later.
//
//   Scenes.h             "loading" (tip, consent step, the bar) and "play" (Director first, then
//                        the play field, the pages, the popups, the overlays)
//   Director.h           the play scene's start-up: creation, first frame, first page; then the
//                        wallet, ad, reminder and version-change listener for the whole process
//   PlayPage.h           "PlayPage": one level on the board, its HUD and the level-end chain
//   ResultPopup.h        "ResultPopup": stars, pack progress, next / replay / close, the video offer
//   RevivalPopup.h       "RevivalPopup" (free, 200 coins or a video) and "StorePopup"'s share
//   PackReward.h         a pack reward stored before it is shown, paid exactly once
//   SettingPopups.h      pause "PlaySettingPopup", settings "LevelSettingPopup", "QuitPopup",
//                        help "HowToPlayPopup"
//   Prompts.h            the rating chain, feedback, thank-you and update prompts, the support mail
//   Rules.h              the small rules as plain functions (loading bar, data set, retention
//                        days, star count, level quality, pack model)
//   AppServices.h        the seams: ads (the framework's ad slot), analytics, attribution, cloud,
//                        consent, the Facebook SDK; SimulatedAdManager.h is the offline ad stand-in
//
// A launch: loading scene -> consent -> "play" loads behind the bar -> Director's creation ->
// first frame -> the cloud check answers -> the first page (the play page on level 1 on a first
// run, the main page later) with a one-second fade.
// A level: PlayPage enters -> the board's result -> revive (after a fail), pack reward or result
// popup -> the "clear" interstitial -> the next level, a replay or the level list.
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/PlayPage.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/ResultPopup.h"
#include "tarnwhistle/RevivalPopup.h"
#include "tarnwhistle/Rules.h"
#include "tarnwhistle/Scenes.h"
#include "tarnwhistle/SettingPopups.h"
#include "tarnwhistle/SimulatedAdManager.h"
