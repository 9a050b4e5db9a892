// The sample game's particle definitions (".vfx" text): a camp fire whose flames spray embers
// of smoke, and a plain smoke column.
#include "maker.h"

// Holds two particle definitions as raw string literals and writes them unchanged, so their tabs,
// line breaks and comment lines all reach the files. Within a definition the blocks are linked by
// name: $maintype names the first block and $spraytype the next, here emitter, flame, then smoke.
// Renaming a $type means changing the lines that refer to it.
static const char kFire[] = R"(// Camp fire: an emitter that sprays flames; each flame carries a smoke overlay.
$particles 400
$maintype emitter

$type emitter
{
	$lifetime -1
	$spraytype flame
	$sprayrate 40..60
	$spraycount 1..2
	$sprayforce 20..40
	$spraypitch 70..110
	$sprayyaw 0..360
}

$type flame
{
	$sprite particles/fire.k2t
	$rendermode kRenderTransAdd
	$lifetime 0.8..1.4
	$startsize 14..20
	$endsize 4
	$startalpha 0.9
	$endalpha 0
	$startred 1
	$startgreen 0.7..0.9
	$endgreen 0.2
	$startblue 0.3
	$endblue 0
	$gravity 30
	$drag 1.5
	$windyaw 0..360
	$windstrength 5
	$startangle 0..360
	$angledelta -90..90
	$framerate 8
	$spraytype smoke
	$sprayrate 2
	$sprayforce 10
	$spraypitch 90
}

$type smoke
{
	$sprite particles/smoke.k2t
	$rendermode kRenderTransTexture
	$lifetime 2..3
	$startsize 8
	$sizedelta 10
	$startalpha 0.5
	$endalpha 0
	$gravity 25
	$drag 0.5
	$windyaw 30
	$windstrength 15
	$startangle 0..360
	$angledelta -30..30
}
)";

// The chain is one link shorter here: source names puff, and puff has no $spraytype. Both
// definitions use the sprite particles/smoke.k2t.
static const char kSmoke[] = R"(// Smoke column.
$particles 200
$maintype source

$type source
{
	$lifetime -1
	$spraytype puff
	$sprayrate 12
	$sprayforce 15..25
	$spraypitch 80..100
	$sprayyaw 0..360
}

$type puff
{
	$sprite particles/smoke.k2t
	$rendermode kRenderTransTexture
	$lifetime 3..4
	$startsize 10..14
	$endsize 40
	$startalpha 0.6
	$endalpha 0
	$startred 0.6..0.7
	$startgreen 0.6..0.7
	$startblue 0.65..0.75
	$gravity 20
	$drag 0.8
	$windyaw 45
	$windstrength 20
	$startangle 0..360
	$angledelta -20..20
}
)";

static void MK_Particles(const std::string &base)
{
    MK_WriteText(base, "particles/fire.vfx", kFire);
    MK_WriteText(base, "particles/smoke.vfx", kSmoke);
}

// Constructing this object registers the step; the files are written later, when main calls it.
static MK_Step step("particles", MK_Particles);
