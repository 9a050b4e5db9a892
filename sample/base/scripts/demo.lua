-- The sample game's demo level: the landscape "demo" with its lake and three lights, a ground,
-- two actors that fall onto it (one lands on a trigger that switches a lamp on and shifts time),
-- a prop, a camp fire with a beam over it and the player's start.

function CreateWorld()
	if world then
		local w = world()
		w.levelTitle = "#Level_Demo"
		-- Grass, rock and sand blended by the layer map, one detail map over all three.
		w.landscape = "demo"
		w.texture1 = "terrain/ground"
		w.texture2 = "terrain/rock"
		w.texture3 = "terrain/sand"
		w.detailmap1 = "terrain/detail"
		w.detailmap2 = "terrain/detail"
		w.detailmap3 = "terrain/detail"
		-- The lake: two ripple maps drifting apart, a dark blue-green under the sky.
		w.water1 = "terrain/water1"
		w.water2 = "terrain/water2"
		w.waterColor = vector(0.1, 0.25, 0.3)
		w.waterScroll = vector(0.02, 0.01, 0)
		-- A night sky with stars, and the sun low over it.
		w.skyname = "sample_sky"
		w.luminaryType = 1
		w.lightLuminary = vector(1, 0.85, 0.6)
		w.lightDiffuse = vector(1, 0.95, 0.9)
		w.lightAmbient = vector(0.3, 0.3, 0.35)
		-- The sun low ahead of the view, over the sky's horizon.
		w.lightOrigin = vector(700, 4000, 650)
	end
	-- Grass between the player's start and the props, and a ring of rocks around them.
	AddVegetationSprite("demo_grass", "vegetation/grass", 4)
	AddVegetationModel("demo_rocks", "rock", "models/rock", "")
end

function CreateActors()
	CreateActor("info_player_start")
	CreateActor("sample_ground")
	-- Shadows (render effects): 8 casts into the static map, 16 into the dynamic one drawn
	-- every frame, 32 receives both; 64 is the crate's varnish.
	CreateActor("sample_faller").renderfx = 16
	CreateActor("sample_faller").renderfx = 16
	CreateActor("sample_trigger")
	CreateActor("sample_lamp").renderfx = 8
	CreateActor("sample_prop")
	ShadowedCrates()
	CreateActor("sample_fire")
	-- Warm, blue and red light on the terrain's lightmap.
	CreateActor("sample_light")
	CreateActor("sample_light")
	CreateActor("sample_light")
	GlowingCrate()
	TimeRipple()
end

-- Answers the trigger with the lamp: the screen bends and turns blue, and time settles again
-- over three seconds.
function TimeRipple()
	local t = CreateActor("sample_timeshift")
	t.targetname = "lamp"
end

-- A crate that glows: the sign bit of its effects draws it in the bloom pass too.
function GlowingCrate()
	local c = CreateActor("sample_prop")
	c.origin = vector(128, 20, 16)
	c.effects = 2147483648
	c.renderfx = 64 + 8
end

function Crate(x, y, z, renderfx)
	local c = CreateActor("sample_prop")
	c.origin = vector(x, y, z)
	c.renderfx = renderfx
end

-- Beyond the grass: a stack of two crates casting a long shadow away from the low sun, over a
-- crate that receives it.
function ShadowedCrates()
	Crate(0, 150, 0, 64 + 8)
	Crate(0, 150, 32, 64 + 8)
	Crate(-100, 150, 0, 64 + 32)
end

-- Once per game: the flag survives saves, loads and level changes.
function FirstFrame()
	if flags then
		flags.SetInteger("demo_visits", flags.GetInteger("demo_visits") + 1)
	end
end

function PreTravel()
	ConPrint("Leaving the demo level")
end
