!!ARBfp1.0
# Decal times the ambient (local 0) plus the diffuse light from the normal map on unit 1.
PARAM ambient = program.local[0];
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP d, n, l, lit;
TEX d, fragment.texcoord[0], texture[0], 2D;
TEX n, fragment.texcoord[0], texture[1], 2D;
MAD n, n, k.z, -k.y;
MOV l, fragment.texcoord[2];
DP3 l.w, l, l;
RSQ l.w, l.w;
MUL l.xyz, l, l.w;
DP3_SAT lit.x, n, l;
MAD lit.xyz, fragment.color, lit.x, ambient;
MUL result.color.xyz, d, lit;
MUL result.color.w, d.w, fragment.color.w;
END
