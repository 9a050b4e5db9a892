!!ARBfp1.0
# The screen (rectangle texture on unit 1, in pixels) bent by the time-shift frame's red and
# green (unit 0) and tinted with the current colour by the frame's alpha. The colour's alpha
# scales both, so that a fading shift settles back into the plain screen.
PARAM k = {0.0, 1.0, 2.0, 0.5};
PARAM pull = {24.0, 24.0, 0.0, 0.0};
TEMP frame, offset, screen, tinted;
TEX frame, fragment.texcoord[0], texture[0], 2D;
MAD offset.xy, frame, k.z, -k.y;
MUL offset.xy, offset, pull;
MAD offset.xy, offset, fragment.color.w, fragment.texcoord[1];
MOV offset.zw, k.x;
TEX screen, offset, texture[1], RECT;
MUL tinted, screen, fragment.color;
MUL tinted, tinted, k.z;
MUL frame.w, frame.w, fragment.color.w;
LRP result.color.xyz, frame.w, tinted, screen;
MOV result.color.w, k.y;
END
