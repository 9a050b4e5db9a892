!!ARBfp1.0
# Two normal maps bend the view vector; the reflected sky over the water colour (local 0:
# colour and alpha), darkened by the lightmap.
PARAM tint = program.local[0];
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP n, m, v, r, env, light, f, c;
TEX n, fragment.texcoord[0], texture[0], 2D;
TEX m, fragment.texcoord[1], texture[1], 2D;
ADD n, n, m;
SUB n, n, k.y;
DP3 n.w, n, n;
RSQ n.w, n.w;
MUL n.xyz, n, n.w;
MOV v, fragment.texcoord[3];
DP3 v.w, v, v;
RSQ v.w, v.w;
MUL v.xyz, v, v.w;
DP3 r.w, n, v;
MUL r.w, r.w, k.z;
MAD r.xyz, -n, r.w, v;
TEX env, r, texture[3], CUBE;
TEX light, fragment.texcoord[2], texture[2], 2D;
# Looking down shows the water's own colour, grazing views the reflection.
ABS f, v.z;
SUB f, k.y, f;
LRP c.xyz, f, env, tint;
# The point lights brighten it; away from them it keeps half its colour.
ADD light, light, k.w;
MUL_SAT c.xyz, c, light;
MOV result.color.xyz, c;
MOV result.color.w, tint.w;
END
