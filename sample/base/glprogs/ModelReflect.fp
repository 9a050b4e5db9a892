!!ARBfp1.0
# The sky cube map on unit 1 mirrored at the normal map's normal (unit 0) in world space.
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP n, w, v, r, env;
TEX n, fragment.texcoord[0], texture[0], 2D;
MAD n.xyz, n, k.z, -k.y;
MUL w.xyz, fragment.texcoord[1], n.x;
MAD w.xyz, fragment.texcoord[2], n.y, w;
MAD w.xyz, fragment.texcoord[3], n.z, w;
DP3 w.w, w, w;
RSQ w.w, w.w;
MUL w.xyz, w, w.w;
MOV v, fragment.texcoord[4];
DP3 r.w, w, v;
MUL r.w, r.w, k.z;
MAD r.xyz, -w, r.w, v;
TEX env, r, texture[1], CUBE;
MUL result.color.xyz, env, fragment.color;
MUL result.color.w, n.w, fragment.color.w;
END
