!!ARBfp1.0
# ModelBumpDiffuseSpecular with the lightmap on unit 2 added to the light.
PARAM ambient = program.local[0];
PARAM k = {0.0, 1.0, 2.0, 0.5};
PARAM k2 = {32.0, 0.0, 0.0, 0.0};
TEMP d, n, l, lit, h, s, lm;
TEX d, fragment.texcoord[0], texture[0], 2D;
TEX n, fragment.texcoord[0], texture[1], 2D;
MAD n, n, k.z, -k.y;
MOV l, fragment.texcoord[4];
DP3 l.w, l, l;
RSQ l.w, l.w;
MUL l.xyz, l, l.w;
DP3_SAT lit.x, n, l;
MAD lit.xyz, fragment.color, lit.x, ambient;
TEX lm, fragment.texcoord[2], texture[2], 2D;
ADD lit, lit, lm;
MOV h, fragment.texcoord[5];
DP3 h.w, h, h;
RSQ h.w, h.w;
MUL h.xyz, h, h.w;
DP3_SAT s.x, n, h;
POW s.x, s.x, k2.x;
# The normal map's alpha is the gloss.
MUL s.x, s.x, n.w;
MAD result.color.xyz, d, lit, s.x;
MUL result.color.w, d.w, fragment.color.w;
END
